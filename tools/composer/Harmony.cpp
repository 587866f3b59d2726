// See Harmony.h.
#include "tools/composer/Harmony.h"

#include <stdexcept>

namespace composer::harmony {

namespace {

// Sharp spellings only, indexed by pitch class, so noteName writes every black key with a sharp:
// note 47 gives "A#3".
const char* const kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

struct Quality {
    const char* suffix;
    std::vector<int> intervals;
};

// Longest suffixes first so "maj7" is not read as "m" + "aj7".
const Quality kQualities[] = {
    {"madd9", {0, 3, 7, 14}}, {"maj7", {0, 4, 7, 11}}, {"sus2", {0, 2, 7}},   {"sus4", {0, 5, 7}},
    {"add9", {0, 4, 7, 14}},  {"dim", {0, 3, 6}},      {"m7", {0, 3, 7, 10}}, {"m9", {0, 3, 7, 10, 14}},
    {"7", {0, 4, 7, 10}},     {"5", {0, 7}},           {"m", {0, 3, 7}},      {"", {0, 4, 7}},
};

} // namespace

int parseRoot(const std::string& text, size_t& used) {
    static const int kLetters[7] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    used = 0;
    if (text.empty() || text[0] < 'A' || text[0] > 'G')
        return -1;
    int pc = kLetters[text[0] - 'A'];
    used = 1;
    if (text.size() > 1 && (text[1] == '#' || text[1] == 'b')) {
        pc += text[1] == '#' ? 1 : -1;
        used = 2;
    }
    // Adding 12 first keeps a flat on C in range: "Cb" is 0 - 1 = -1, and (-1 + 12) % 12 = 11.
    return (pc + 12) % 12;
}

int parseNote(const std::string& name) {
    size_t used = 0;
    const int pc = parseRoot(name, used);
    // Exactly one octave digit 0..7 must follow the root, so "C", "C10" and "H4" are all refused.
    if (pc < 0 || used >= name.size() || name.size() - used != 1 || name[used] < '0' || name[used] > '7')
        throw std::invalid_argument("'" + name + "' is not a note (C0..B7, e.g. D3, F#4, Bb2)");
    // B#/Cb cross the octave line; the letter's octave is what the writer meant.
    int note = 12 * (name[used] - '0') + pc + 1;
    if (name[0] == 'C' && name[1] == 'b')
        note += 12;
    if (name[0] == 'B' && name[1] == '#')
        note -= 12;
    // The octave shifts above can move a note past either end, so the range is checked after them.
    if (note < 1 || note > 96)
        throw std::invalid_argument("'" + name + "' is outside C0..B7");
    return note;
}

std::string noteName(int note) {
    if (note < 1 || note > 96)
        return "?";
    // Note 49 gives index 0 and octave 4, "C4"; note 96 gives index 11 and octave 7, "B7".
    return kNames[(note - 1) % 12] + std::to_string((note - 1) / 12);
}

std::vector<int> chordTones(const std::string& symbol) {
    size_t used = 0;
    const int root = parseRoot(symbol, used);
    if (root >= 0) {
        // The whole rest of the symbol must equal a suffix: "Bbadd9" has root 10 and suffix
        // "add9", giving 10, 2, 5, 0; an empty suffix is a major triad.
        const std::string suffix = symbol.substr(used);
        for (const Quality& q : kQualities) {
            if (suffix == q.suffix) {
                std::vector<int> tones;
                for (int i : q.intervals)
                    tones.push_back((root + i) % 12);
                return tones;
            }
        }
    }
    // Reached for an unknown root as well as for an unknown suffix.
    throw std::invalid_argument("'" + symbol + "' is not a chord symbol (e.g. Dm, Bb, Fmaj7, Gm7, Csus2)");
}

bool Key::contains(int note) const {
    // Note 1 (C0) and note 49 (C4) both give class 0; a note below 1 gives a negative remainder
    // that no scale entry matches.
    const int pc = (note - 1) % 12;
    for (int s : scale)
        if (s == pc)
            return true;
    return false;
}

Key parseKey(const std::string& tonic, const std::string& mode) {
    size_t used = 0;
    const int pc = parseRoot(tonic, used);
    // The tonic must be a root and nothing more, so "Bb" passes but "Bb3" does not.
    if (pc < 0 || used != tonic.size())
        throw std::invalid_argument("'" + tonic + "' is not a key note");
    std::vector<int> steps;
    if (mode == "minor")
        steps = {0, 2, 3, 5, 7, 8, 10};
    else if (mode == "major")
        steps = {0, 2, 4, 5, 7, 9, 11};
    else
        throw std::invalid_argument("key mode '" + mode + "' (minor or major)");
    Key key;
    key.name = tonic + " " + mode;
    key.tonic = pc;
    key.minor = mode == "minor";
    for (int s : steps)
        key.scale.push_back((pc + s) % 12);
    return key;
}

Key widenKey(const Key& key, const std::string& scale) {
    if (scale == "key")
        return key;
    Key wide = key;
    if (scale == "chromatic") {
        wide.name = "the chromatic scale";
        wide.scale = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        return wide;
    }
    if (scale != "harmonic" && scale != "melodic")
        throw std::invalid_argument("scale=" + scale + " (key, harmonic, melodic or chromatic)");
    if (!key.minor)
        throw std::invalid_argument("scale=" + scale + " raises the 6th or 7th of a minor key; " + key.name +
                                    " is major");
    wide.name = key.name + " " + scale;
    // Extra tones go after the seven scale tones, so the list is not in pitch order: D minor
    // harmonic appends 1 (C#), and melodic then also appends 11 (B).
    wide.scale.push_back((key.tonic + 11) % 12);
    if (scale == "melodic")
        wide.scale.push_back((key.tonic + 9) % 12);
    return wide;
}

} // namespace composer::harmony
