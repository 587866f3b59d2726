// See PatternSet.h. A pattern block: `pattern <name> [rows=N] [from=<pattern>]`, then `speed`,
// `tempo`, `global` (`value` or `row:value`), `key <tonic> <mode>`, `mute <channel>...` and voice
// lines.
#include "tools/composer/PatternSet.h"

#include "tools/composer/PatternGrid.h"
#include "tools/composer/TextFile.h"
#include "tools/composer/VoiceOptions.h"
#include "tools/composer/VoiceRenderer.h"

#include <algorithm>
#include <dirent.h>

namespace composer {

namespace {

// Effect F: in XM its parameter sets the speed below 32 and the tempo from 32 up, so speed and
// tempo both use it.
constexpr uint8_t kSpeed = 0xF;
constexpr uint8_t kGlobalVolume = 0x10; // Gxx

// Reads the words after the keyword as 'value' (row 0) or 'row:value', e.g. 'speed 6 16:3' gives
// {0:6, 16:3}; a repeated row keeps its last value, and no words give an empty map.
std::map<int, int> parseRowValues(const std::vector<std::string>& words, int lo, int hi) {
    std::map<int, int> out;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::vector<std::string> rv = splitString(words[i], ':');
        const int row = rv.size() == 2 ? parseInteger(rv[0]) : 0;
        const int value = parseInteger(rv.back());
        // Rows are not range-checked here; build() checks them against the pattern's height.
        if (rv.size() > 2 || value < lo || value > hi)
            throw std::invalid_argument(words[0] + " takes <value> or <row>:<value> with values " + std::to_string(lo) +
                                        ".." + std::to_string(hi));
        out[row] = value;
    }
    return out;
}

} // namespace

CPatternSet::CPatternSet(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        throw ScoreError(folder + ": cannot open the pattern folder");
    std::vector<std::string> files;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
            files.push_back(folder + "/" + name);
    }
    closedir(dir);
    // Name order decides which patterns already exist when a later file's from= looks one up.
    std::sort(files.begin(), files.end());
    for (const std::string& f : files)
        readFile(f);
}

void CPatternSet::readFile(const std::string& path) {
    const CTextFile file(path);
    PatternSpec* current = nullptr;
    // A voice line may run on over indented lines; it is parsed once it is complete.
    const TextLine* voiceLine = nullptr;
    std::vector<std::string> voiceWords;
    // Moves the pending voice line into current's voices; it must run before current changes or
    // the file ends, or the words would land in the wrong pattern or be lost.
    auto flushVoice = [&]() {
        if (!voiceLine)
            return;
        const auto colon = std::find(voiceWords.begin(), voiceWords.end(), ":");
        // The colon must come after at least channel, instrument and mode; options and tokens may
        // both be empty.
        if (colon == voiceWords.end() || colon - voiceWords.begin() < 3)
            file.fail(*voiceLine, "expected '<channel> <instrument> <mode> [options] : tokens'");
        VoiceSpec v;
        v.target = voiceWords[0];
        v.instrument = voiceWords[1];
        v.mode = voiceWords[2];
        v.options.assign(voiceWords.begin() + 3, colon);
        v.tokens.assign(colon + 1, voiceWords.end());
        v.origin = path + ":" + std::to_string(voiceLine->number);
        auto& voices = current->voices;
        // A voice on the same target replaces the one already there, inherited through from= or
        // given earlier, so a derived pattern restates only the voices it changes.
        voices.erase(
            std::remove_if(voices.begin(), voices.end(), [&](const VoiceSpec& s) { return s.target == v.target; }),
            voices.end());
        voices.push_back(v);
        voiceLine = nullptr;
        voiceWords.clear();
    };
    for (const TextLine& line : file.lines()) {
        const std::vector<std::string>& w = line.words;
        try {
            if (line.indented) {
                // Continuation words append to the pending voice; after any non-voice line there
                // is none, so an indented line there fails.
                if (!voiceLine)
                    file.fail(line, "an indented line continues a voice line, and there is none above");
                voiceWords.insert(voiceWords.end(), w.begin(), w.end());
                continue;
            }
            flushVoice();
            if (w[0] == "pattern") {
                if (w.size() < 2)
                    file.fail(line, "expected 'pattern <name> [rows=N] [from=<pattern>]'");
                if (mPatterns.count(w[1]))
                    file.fail(line, "pattern " + w[1] + " is defined twice");
                PatternSpec pattern;
                // from= copies a pattern already read (earlier in this file or in an earlier file)
                // with its rows, speeds, tempi, key and voices; rows= then overrides.
                CVoiceOptions options(std::vector<std::string>(w.begin() + 2, w.end()));
                const std::string base = options.text("from", "");
                if (!base.empty())
                    pattern = find(base);
                pattern.name = w[1];
                pattern.origin = path + ":" + std::to_string(line.number);
                pattern.rows = options.integer("rows", pattern.rows);
                options.checkUsed();
                if (pattern.rows < 1 || pattern.rows > 256)
                    file.fail(line, "rows must be 1..256");
                // std::map keeps element addresses across later inserts, so current stays valid
                // while other patterns are added.
                current = &(mPatterns[w[1]] = pattern);
                continue;
            }
            if (!current)
                file.fail(line, "expected 'pattern <name>' first");
            if (w[0] == "speed") {
                // Speed, tempo and global each replace the whole map, values inherited through
                // from= included, rather than merging.
                current->speed = parseRowValues(w, 1, 31);
            } else if (w[0] == "key") {
                if (w.size() != 3)
                    file.fail(line, "expected 'key <tonic> <mode>'");
                current->key = harmony::parseKey(w[1], w[2]);
            } else if (w[0] == "tempo") {
                current->tempo = parseRowValues(w, 32, 255);
            } else if (w[0] == "global") {
                current->global = parseRowValues(w, 0, 64);
            } else if (w[0] == "mute") {
                // Mute removes voices, inherited ones included; naming a target with no voice is
                // an error.
                for (size_t i = 1; i < w.size(); ++i) {
                    auto& v = current->voices;
                    const size_t before = v.size();
                    v.erase(std::remove_if(v.begin(), v.end(), [&](const VoiceSpec& s) { return s.target == w[i]; }),
                            v.end());
                    if (v.size() == before)
                        file.fail(line, "no voice on " + w[i] + " to mute");
                }
            } else {
                // Any other first word starts a voice line, held until it and its indented
                // continuations end; an unknown keyword therefore fails as a line without a colon.
                voiceLine = &line;
                voiceWords = w;
            }
        } catch (const std::invalid_argument& e) {
            // Errors from the parsing helpers and find() arrive as invalid_argument and are
            // reported against this line.
            file.fail(line, e.what());
        }
    }
    flushVoice();
}

const PatternSpec& CPatternSet::find(const std::string& name) const {
    const auto it = mPatterns.find(name);
    if (it == mPatterns.end())
        throw std::invalid_argument("no pattern named '" + name + "'");
    return it->second;
}

// The map is ascending, so the last entry at or before row wins: with {0:6, 16:3}, row 10 gives 6
// and row 20 gives 3; with only {8:4}, row 4 gives 0.
int PatternSpec::speedAt(int row) const {
    int current = 0;
    for (const auto& rv : speed)
        if (rv.first <= row)
            current = rv.second;
    return current;
}

xm::Pattern CPatternSet::build(const std::string& name, const CChannelTable& channels, const CInstrumentBank& bank,
                               const harmony::Key& songKey) const {
    const PatternSpec& pattern = find(name);
    const harmony::Key& key = pattern.key ? *pattern.key : songKey;
    CPatternGrid grid(pattern.rows, channels.size());
    // A voice writing a cell another voice already took fails in the grid; the message carries
    // this voice's file:line and the pattern name.
    for (const VoiceSpec& v : pattern.voices) {
        try {
            CVoiceRenderer(v, pattern, channels, bank, key).render(grid);
        } catch (const std::invalid_argument& e) {
            throw ScoreError(v.origin + ": " + e.what() + " (pattern " + name + ")");
        }
    }
    // Speed, tempo and global volume ride in the first free effect column of their row.
    struct Command {
        int row, value;
        uint8_t effect;
    };
    std::vector<Command> commands;
    for (const auto& rv : pattern.speed)
        commands.push_back({rv.first, rv.second, kSpeed});
    for (const auto& rv : pattern.tempo)
        commands.push_back({rv.first, rv.second, kSpeed});
    for (const auto& rv : pattern.global)
        commands.push_back({rv.first, rv.second, kGlobalVolume});
    // Commands go in after every voice, in speed, tempo, global order, each in the lowest channel
    // whose effect column is free on its row; e.g. speed and tempo on row 0 with no voice effects
    // there take channels 0 and 1.
    for (const Command& command : commands) {
        // Unlike notes, which the grid drops past the end, a command outside the pattern is an
        // error.
        if (command.row < 0 || command.row >= pattern.rows)
            throw ScoreError(pattern.origin + ": speed, tempo or global volume on row " + std::to_string(command.row) +
                             " outside " + name);
        bool placed = false;
        for (int ch = 0; ch < channels.size() && !placed; ++ch) {
            xm::Cell& c = grid.pattern().at(command.row, ch);
            // Both must be zero: effect 0 with a nonzero parameter is an arpeggio.
            if (c.effect == 0 && c.param == 0) {
                c.effect = command.effect;
                c.param = static_cast<uint8_t>(command.value);
                placed = true;
            }
        }
        if (!placed)
            throw ScoreError(pattern.origin + ": no free effect column on row " + std::to_string(command.row) + " of " +
                             name + " for a speed, tempo or global volume command");
    }
    return grid.pattern();
}

} // namespace composer
