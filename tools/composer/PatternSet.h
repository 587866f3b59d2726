// The score's patterns: reads the pattern files (one or more `pattern` blocks each), resolves
// `from=` inheritance and turns each pattern's voice lines into XM cells. It enforces the song's
// key on every pitched note and refuses two voices on one cell; it does not order the patterns.
#pragma once

#include "tools/composer/ChannelTable.h"
#include "tools/composer/Harmony.h"
#include "tools/composer/InstrumentBank.h"
#include "tools/xm/XmWriter.h"

#include <map>
#include <string>
#include <vector>

namespace composer {

// One voice line: "<target> <instrument> <mode> [key=value ...] : tokens".
struct VoiceSpec {
    std::string target, instrument, mode;
    std::vector<std::string> options, tokens;
    std::string origin; // "file:line" for messages
};

struct PatternSpec {
    std::string name, origin;
    int rows = 64;
    std::map<int, int> speed, tempo; // row -> value
    std::vector<VoiceSpec> voices;
};

class CPatternSet {
public:
    // Reads every *.txt file in `folder`, in name order. Throws ScoreError.
    explicit CPatternSet(const std::string& folder);

    const PatternSpec& find(const std::string& name) const;
    // The XM pattern for `name`. Throws ScoreError naming the voice line at fault.
    xm::Pattern build(const std::string& name, const CChannelTable& channels, const CInstrumentBank& bank,
                      const harmony::Key& key) const;

private:
    void readFile(const std::string& path);
    std::map<std::string, PatternSpec> mPatterns;
};

} // namespace composer
