// Note names, chord symbols and the song's key, in the composer's terms: notes are XM note numbers
// (1 = C0, 49 = C4 = middle C, 96 = B7). Spelling (C# or Db) is accepted either way and not kept.
#pragma once

#include <string>
#include <vector>

namespace composer::harmony {

// "C4", "F#3", "Bb5" -> XM note number; throws std::invalid_argument otherwise.
int parseNote(const std::string& name);
std::string noteName(int note);
// Pitch class 0..11 (C = 0) of a root name such as "Bb"; -1 if it is not one. Sets `used` to the
// number of characters the root takes.
int parseRoot(const std::string& text, size_t& used);
// The pitch classes of a chord symbol, root first: "Dm", "Bb", "Fmaj7", "Gm7", "Csus2", "Dm9",
// "Am", "C5", "Bbadd9". Throws std::invalid_argument for an unknown symbol.
std::vector<int> chordTones(const std::string& symbol);

// A key: tonic pitch class and the pitch classes of its scale.
struct Key {
    std::string name;
    int tonic = 0;
    bool minor = false;
    std::vector<int> scale;
    bool contains(int note) const;
};
// "D minor", "F major" ...; natural minor for "minor".
Key parseKey(const std::string& tonic, const std::string& mode);
// The notes a line may use in `key`: "key" (its scale), "harmonic" (a minor key with its raised
// 7th added: C# in D minor), "melodic" (raised 6th and 7th added: B and C#) or "chromatic" (all).
// Throws std::invalid_argument for another name, or harmonic or melodic in a major key.
Key widenKey(const Key& key, const std::string& scale);

} // namespace composer::harmony
