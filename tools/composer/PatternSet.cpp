// See PatternSet.h. The notation, per voice line:
//   hits:   a character grid, one character per `step` rows: x hit, X accent, o ghost, 1-9 level,
//           ^ key off, . rest; spaces and | are for the eye.
//   notes:  tokens D4 Bb3 . ^ > <, each `step` rows, with suffixes :n (lasts n steps), @v (volume
//           0..64) and ~ (glide to the note).
//   chords: chord symbols (Dm Bb Fmaj7 ...) voiced over the target's channel group.
//   arp:    chord symbols broken into single notes every `rate` rows, following `shape`.
// A line ending in * repeats to fill the pattern.
#include "tools/composer/PatternSet.h"

#include "tools/composer/TextFile.h"

#include <algorithm>
#include <dirent.h>
#include <set>

namespace composer {

namespace {

constexpr uint8_t kSetVolume = 0x10, kSlideDown = 0x60, kSlideUp = 0x70;
constexpr uint8_t kPorta = 0x3, kPan = 0x8, kSpeed = 0xF;

struct Token {
    std::string body;
    int length = 1;
    int volume = -1;
    bool glide = false;
};

Token parseToken(const std::string& text) {
    Token t;
    size_t i = text.find_first_of(":@~");
    t.body = text.substr(0, i);
    while (i < text.size()) {
        const char c = text[i++];
        if (c == '~') {
            t.glide = true;
            continue;
        }
        size_t j = i;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])))
            ++j;
        if (j == i)
            throw std::invalid_argument("'" + text + "': a number must follow '" + std::string(1, c) + "'");
        const int n = std::stoi(text.substr(i, j - i));
        if (c == ':')
            t.length = n;
        else
            t.volume = n;
        i = j;
    }
    if (t.body.empty() || t.length < 1 || t.volume > 64)
        throw std::invalid_argument("bad token '" + text + "'");
    return t;
}

// Key=value options of a voice line, with a check that all were used.
class COptions {
public:
    explicit COptions(const std::vector<std::string>& words) {
        for (const std::string& w : words) {
            const size_t eq = w.find('=');
            if (eq == std::string::npos)
                throw std::invalid_argument("option '" + w + "' is not key=value");
            mValues.emplace_back(w.substr(0, eq), w.substr(eq + 1));
        }
    }
    std::string text(const std::string& key, const std::string& fallback) {
        mUsed.insert(key);
        for (const auto& kv : mValues)
            if (kv.first == key)
                return kv.second;
        return fallback;
    }
    int integer(const std::string& key, int fallback) {
        const std::string v = text(key, "");
        return v.empty() ? fallback : parseInteger(v);
    }
    std::vector<std::string> all(const std::string& key) {
        mUsed.insert(key);
        std::vector<std::string> out;
        for (const auto& kv : mValues)
            if (kv.first == key)
                out.push_back(kv.second);
        return out;
    }
    void checkUsed() const {
        for (const auto& kv : mValues)
            if (!mUsed.count(kv.first))
                throw std::invalid_argument("unknown option '" + kv.first + "'");
    }

private:
    std::vector<std::pair<std::string, std::string>> mValues;
    std::set<std::string> mUsed;
};

struct Echo {
    int channel = 0, delay = 0, percent = 0, pan = -1;
};

// Collects the cells of one pattern and refuses a second write to a taken cell.
class CGrid {
public:
    CGrid(int rows, int channels) : mPattern(rows, channels), mOwner(static_cast<size_t>(rows * channels)) {}

    void put(int row, int channel, const xm::Cell& cell, const std::string& origin) {
        if (row < 0 || row >= mPattern.rows)
            return; // echoes past the pattern's end are dropped
        xm::Cell& c = mPattern.at(row, channel);
        std::string& owner = mOwner[static_cast<size_t>(row * mPattern.channels() + channel)];
        if (!c.empty())
            throw std::invalid_argument("row " + std::to_string(row) + " channel " + std::to_string(channel + 1) +
                                        " is already used by " + owner);
        c = cell;
        owner = origin;
    }
    xm::Pattern& pattern() { return mPattern; }

private:
    xm::Pattern mPattern;
    std::vector<std::string> mOwner;
};

// What a voice writes on its own channel(s), before echoes are added.
struct Event {
    int row = 0, channel = 0;
    xm::Cell cell;
};

class CVoiceRenderer {
public:
    CVoiceRenderer(const VoiceSpec& v, int rows, const CChannelTable& channels, const CInstrumentBank& bank,
                   const harmony::Key& key)
        : mVoice(v), mRows(rows), mOptions(v.options), mKey(key), mInstrument(bank.find(v.instrument)) {
        mChannels = channels.resolve(v.target);
        mStep = mOptions.integer("step", 1);
        mVolume = mOptions.integer("vol", 48);
        mPan = mOptions.integer("pan", -1);
        mFade = mOptions.integer("fade", 2);
        mGlide = mOptions.integer("porta", 0x20);
        if (mStep < 1 || mVolume < 0 || mVolume > 64 || mPan > 255 || mFade < 1 || mFade > 15)
            throw std::invalid_argument("step >= 1, vol 0..64, pan 0..255, fade 1..15");
        for (const std::string& e : mOptions.all("echo")) {
            const std::vector<std::string> f = splitString(e, ':');
            if (f.size() < 3 || f.size() > 4)
                throw std::invalid_argument("echo=<channel>:<delay rows>:<volume %>[:<pan>]");
            Echo echo;
            const std::vector<int> target = channels.resolve(f[0]);
            if (target.size() != 1)
                throw std::invalid_argument("an echo goes to one channel, not the group " + f[0]);
            echo.channel = target[0];
            echo.delay = parseInteger(f[1]);
            echo.percent = parseInteger(f[2]);
            echo.pan = f.size() == 4 ? parseInteger(f[3]) : -1;
            if (echo.delay < 1 || echo.percent < 0 || echo.percent > 100 || echo.pan > 255)
                throw std::invalid_argument("an echo needs a delay of 1 row or more, 0..100 %, pan 0..255");
            mEchoes.push_back(echo);
        }
    }

    void render(CGrid& grid) {
        std::vector<std::string> tokens = mVoice.tokens;
        bool repeat = false;
        if (!tokens.empty() && tokens.back() == "*") {
            repeat = true;
            tokens.pop_back();
        }
        if (mVoice.mode == "hits")
            hits(tokens, repeat);
        else if (mVoice.mode == "notes")
            sequence(tokens, repeat, false);
        else if (mVoice.mode == "chords")
            sequence(tokens, repeat, true);
        else if (mVoice.mode == "arp")
            arp(tokens, repeat);
        else
            throw std::invalid_argument("mode must be hits, notes, chords or arp, not '" + mVoice.mode + "'");
        mOptions.checkUsed();
        for (const Event& e : mEvents)
            grid.put(e.row, e.channel, e.cell, mVoice.origin);
        for (const Echo& echo : mEchoes)
            renderEcho(echo, grid);
    }

private:
    // The voice's events again on the echo channel, later and quieter. Events pushed past the end
    // of the pattern are dropped; when a key-off is among them, the echo is released on the last
    // row instead, so no echoed note hangs on into the next pattern.
    void renderEcho(const Echo& echo, CGrid& grid) const {
        std::vector<Event> shifted;
        bool spilledOff = false;
        for (const Event& e : mEvents) {
            Event s = e;
            s.row += echo.delay;
            s.channel = echo.channel;
            if (s.row >= mRows) {
                spilledOff = spilledOff || s.cell.note == xm::kKeyOff;
                continue;
            }
            xm::Cell& c = s.cell;
            if (c.volume >= kSetVolume && c.volume <= kSetVolume + 64)
                c.volume = static_cast<uint8_t>(kSetVolume + ((c.volume - kSetVolume) * echo.percent + 50) / 100);
            if (c.effect == kPan)
                c.effect = c.param = 0;
            if (echo.pan >= 0 && c.note >= 1 && c.note <= 96 && c.effect == 0) {
                c.effect = kPan;
                c.param = static_cast<uint8_t>(echo.pan);
            }
            shifted.push_back(s);
        }
        if (spilledOff && !shifted.empty() && shifted.back().cell.note != xm::kKeyOff) {
            if (shifted.back().row == mRows - 1) {
                shifted.pop_back();
            } else {
                Event off;
                off.row = mRows - 1;
                off.channel = echo.channel;
                off.cell.note = xm::kKeyOff;
                shifted.push_back(off);
            }
        }
        for (const Event& e : shifted)
            grid.put(e.row, e.channel, e.cell, mVoice.origin + " (echo)");
    }

    void single() const {
        if (mChannels.size() != 1)
            throw std::invalid_argument("mode " + mVoice.mode + " plays on one channel, not a group");
    }

    // Tiles [0, length) over the pattern when repeating; checks the length otherwise.
    std::vector<int> starts(int length, bool repeat) const {
        if (length <= 0)
            throw std::invalid_argument("the line is empty");
        if (length > mRows)
            throw std::invalid_argument("the line lasts " + std::to_string(length) + " rows, the pattern " +
                                        std::to_string(mRows));
        std::vector<int> out;
        for (int s = 0; s < mRows; s += length) {
            out.push_back(s);
            if (!repeat)
                break;
        }
        return out;
    }

    xm::Cell noteCell(int note, int volume, bool glide) const {
        if (note < 1 || note > 96)
            throw std::invalid_argument("a note falls outside C0..B7");
        if (mInstrument.pitched && !mKey.contains(note))
            throw std::invalid_argument(harmony::noteName(note) + " is not in " + mKey.name);
        xm::Cell c;
        c.note = static_cast<uint8_t>(note);
        c.volume = static_cast<uint8_t>(kSetVolume + (volume < 0 ? mVolume : volume));
        if (glide) {
            c.effect = kPorta;
            c.param = static_cast<uint8_t>(mGlide);
        } else {
            c.instrument = static_cast<uint8_t>(mInstrument.number);
            if (mPan >= 0) {
                c.effect = kPan;
                c.param = static_cast<uint8_t>(mPan);
            }
        }
        return c;
    }

    // The control tokens every mode shares; false when the token is something else.
    bool control(const std::string& body, xm::Cell& c) const {
        if (body == ".")
            return true;
        if (body == "^") {
            c.note = xm::kKeyOff;
            return true;
        }
        if (body == ">" || body == "<") {
            c.volume = static_cast<uint8_t>((body == ">" ? kSlideDown : kSlideUp) + mFade);
            return true;
        }
        return false;
    }

    void emit(int row, int channel, const xm::Cell& c) {
        if (!c.empty())
            mEvents.push_back({row, channel, c});
    }

    void hits(const std::vector<std::string>& tokens, bool repeat) {
        single();
        std::string grid;
        for (const std::string& t : tokens)
            for (char ch : t)
                if (ch != '|')
                    grid += ch;
        const std::string noteText = mOptions.text("note", "");
        const int note = noteText.empty() ? mInstrument.defaultNote : harmony::parseNote(noteText);
        const int length = static_cast<int>(grid.size()) * mStep;
        for (int start : starts(length, repeat))
            for (size_t i = 0; i < grid.size(); ++i) {
                const int row = start + static_cast<int>(i) * mStep;
                if (row >= mRows)
                    break;
                const char ch = grid[i];
                xm::Cell c;
                if (control(std::string(1, ch), c)) {
                    emit(row, mChannels[0], c);
                    continue;
                }
                int volume;
                if (ch == 'x')
                    volume = mVolume;
                else if (ch == 'X')
                    volume = 64;
                else if (ch == 'o')
                    volume = mVolume / 2;
                else if (ch >= '1' && ch <= '9')
                    volume = ((ch - '0') * 64 + 4) / 9;
                else
                    throw std::invalid_argument(std::string("'") + ch + "' in a hit grid (x X o 1-9 . ^)");
                emit(row, mChannels[0], noteCell(note, volume, false));
            }
    }

    // Notes on one channel, or chords voiced over the channel group.
    void sequence(const std::vector<std::string>& words, bool repeat, bool chords) {
        if (!chords)
            single();
        std::vector<Token> tokens;
        int length = 0;
        for (const std::string& w : words) {
            tokens.push_back(parseToken(w));
            length += tokens.back().length * mStep;
        }
        const int low = harmony::parseNote(mOptions.text("low", "C3"));
        std::vector<int> voicing;
        for (int start : starts(length, repeat)) {
            int row = start;
            for (const Token& t : tokens) {
                for (int k = 0; k < t.length * mStep && row + k < mRows; ++k) {
                    xm::Cell c;
                    const bool isControl = control(t.body, c);
                    if (isControl && (t.body == ">" || t.body == "<" || k == 0)) {
                        for (int ch : mChannels)
                            emit(row + k, ch, c);
                    } else if (!isControl && k == 0) {
                        if (chords) {
                            voicing = voice(harmony::chordTones(t.body), low, voicing);
                            for (size_t i = 0; i < mChannels.size(); ++i)
                                emit(row, mChannels[i], noteCell(voicing[i], t.volume, t.glide));
                        } else {
                            emit(row, mChannels[0], noteCell(harmony::parseNote(t.body), t.volume, t.glide));
                        }
                    }
                }
                row += t.length * mStep;
            }
        }
    }

    // The chord's tones stacked upwards from `low`, in the inversion nearest the last voicing.
    std::vector<int> voice(const std::vector<int>& tones, int low, const std::vector<int>& previous) const {
        const size_t n = mChannels.size(), k = tones.size();
        std::vector<int> best;
        long bestCost = -1;
        for (size_t inv = 0; inv < k; ++inv) {
            std::vector<int> notes;
            int note = low;
            for (size_t j = 0; j < n; ++j) {
                const int pc = tones[(inv + j) % k];
                while ((note - 1) % 12 != pc)
                    ++note;
                notes.push_back(note);
                ++note;
            }
            long cost = 0;
            for (size_t j = 0; j < n; ++j)
                cost += previous.empty() ? (inv == 0 ? 0 : 1) : std::abs(notes[j] - previous[j]);
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                best = notes;
            }
        }
        return best;
    }

    void arp(const std::vector<std::string>& words, bool repeat) {
        single();
        const int rate = mOptions.integer("rate", 1);
        const int low = harmony::parseNote(mOptions.text("low", "C4"));
        std::vector<int> shape, volumes;
        for (const std::string& s : splitString(mOptions.text("shape", "0,1,2"), ','))
            shape.push_back(parseInteger(s));
        for (const std::string& s : splitString(mOptions.text("vols", std::to_string(mVolume)), ','))
            volumes.push_back(parseInteger(s));
        if (rate < 1 || shape.empty() || volumes.empty())
            throw std::invalid_argument("arp needs rate >= 1 and a shape");
        std::vector<Token> tokens;
        int length = 0;
        for (const std::string& w : words) {
            tokens.push_back(parseToken(w));
            length += tokens.back().length * mStep;
        }
        int counter = 0;
        for (int start : starts(length, repeat)) {
            int row = start;
            for (const Token& t : tokens) {
                const int span = t.length * mStep;
                xm::Cell c;
                if (control(t.body, c)) {
                    emit(row, mChannels[0], c);
                } else {
                    const std::vector<int> tones = harmony::chordTones(t.body);
                    // The chord's tones in rising order from `low`, as far up as the shape reaches.
                    std::vector<int> ladder;
                    for (int note = low; note <= 96 && ladder.size() < 32; ++note)
                        if (std::find(tones.begin(), tones.end(), (note - 1) % 12) != tones.end())
                            ladder.push_back(note);
                    for (int k = 0; k < span && row + k < mRows; k += rate, ++counter) {
                        const int index = shape[static_cast<size_t>(counter) % shape.size()];
                        if (index < 0 || index >= static_cast<int>(ladder.size()))
                            throw std::invalid_argument("arp shape index " + std::to_string(index) + " out of reach");
                        const int volume = volumes[static_cast<size_t>(counter) % volumes.size()];
                        emit(row + k, mChannels[0], noteCell(ladder[static_cast<size_t>(index)], volume, false));
                    }
                }
                row += span;
            }
        }
    }

    const VoiceSpec& mVoice;
    int mRows;
    COptions mOptions;
    const harmony::Key& mKey;
    const InstrumentInfo& mInstrument;
    std::vector<int> mChannels;
    int mStep = 1, mVolume = 48, mPan = -1, mFade = 2, mGlide = 0x20;
    std::vector<Echo> mEchoes;
    std::vector<Event> mEvents;
};

std::map<int, int> parseRowValues(const std::vector<std::string>& words, int lo, int hi) {
    std::map<int, int> out;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::vector<std::string> rv = splitString(words[i], ':');
        const int row = rv.size() == 2 ? parseInteger(rv[0]) : 0;
        const int value = parseInteger(rv.back());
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
    auto flushVoice = [&]() {
        if (!voiceLine)
            return;
        const auto colon = std::find(voiceWords.begin(), voiceWords.end(), ":");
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
                COptions options(std::vector<std::string>(w.begin() + 2, w.end()));
                const std::string base = options.text("from", "");
                if (!base.empty())
                    pattern = find(base);
                pattern.name = w[1];
                pattern.origin = path + ":" + std::to_string(line.number);
                pattern.rows = options.integer("rows", pattern.rows);
                options.checkUsed();
                if (pattern.rows < 1 || pattern.rows > 256)
                    file.fail(line, "rows must be 1..256");
                current = &(mPatterns[w[1]] = pattern);
                continue;
            }
            if (!current)
                file.fail(line, "expected 'pattern <name>' first");
            if (w[0] == "speed") {
                current->speed = parseRowValues(w, 1, 31);
            } else if (w[0] == "tempo") {
                current->tempo = parseRowValues(w, 32, 255);
            } else if (w[0] == "mute") {
                for (size_t i = 1; i < w.size(); ++i) {
                    auto& v = current->voices;
                    const size_t before = v.size();
                    v.erase(std::remove_if(v.begin(), v.end(), [&](const VoiceSpec& s) { return s.target == w[i]; }),
                            v.end());
                    if (v.size() == before)
                        file.fail(line, "no voice on " + w[i] + " to mute");
                }
            } else {
                voiceLine = &line;
                voiceWords = w;
            }
        } catch (const std::invalid_argument& e) {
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

xm::Pattern CPatternSet::build(const std::string& name, const CChannelTable& channels, const CInstrumentBank& bank,
                               const harmony::Key& key) const {
    const PatternSpec& pattern = find(name);
    CGrid grid(pattern.rows, channels.size());
    for (const VoiceSpec& v : pattern.voices) {
        try {
            CVoiceRenderer(v, pattern.rows, channels, bank, key).render(grid);
        } catch (const std::invalid_argument& e) {
            throw ScoreError(v.origin + ": " + e.what() + " (pattern " + name + ")");
        }
    }
    // Speed and tempo ride in the first free effect column of their row.
    std::vector<std::pair<int, int>> commands;
    for (const auto& rv : pattern.speed)
        commands.push_back(rv);
    for (const auto& rv : pattern.tempo)
        commands.push_back(rv);
    for (const auto& rv : commands) {
        if (rv.first < 0 || rv.first >= pattern.rows)
            throw ScoreError(pattern.origin + ": speed or tempo on row " + std::to_string(rv.first) + " outside " + name);
        bool placed = false;
        for (int ch = 0; ch < channels.size() && !placed; ++ch) {
            xm::Cell& c = grid.pattern().at(rv.first, ch);
            if (c.effect == 0 && c.param == 0) {
                c.effect = kSpeed;
                c.param = static_cast<uint8_t>(rv.second);
                placed = true;
            }
        }
        if (!placed)
            throw ScoreError(pattern.origin + ": no free effect column on row " + std::to_string(rv.first) + " of " +
                             name + " for a speed or tempo command");
    }
    return grid.pattern();
}

} // namespace composer
