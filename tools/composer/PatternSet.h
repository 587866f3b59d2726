// The score's patterns: reads the pattern files (one or more `pattern` blocks each), resolves
// `from=` inheritance and turns each pattern's voice lines into XM cells, with the speed and tempo
// commands. It does not order the patterns; the voice lines' notation is CVoiceRenderer's.
#pragma once

#include "tools/composer/ChannelTable.h"
#include "tools/composer/Harmony.h"
#include "tools/composer/InstrumentBank.h"
#include "tools/composer/PatternSpec.h"
#include "tools/xm/XmWriter.h"

#include <map>
#include <string>

namespace composer {

class CPatternSet {
public:
    // Reads every *.txt file in `folder`, in name order. Throws ScoreError.
    explicit CPatternSet(const std::string& folder);

    const PatternSpec& find(const std::string& name) const;
    // The XM pattern for `name`, in its own key or else `songKey`. Throws ScoreError naming the
    // voice line at fault.
    xm::Pattern build(const std::string& name, const CChannelTable& channels, const CInstrumentBank& bank,
                      const harmony::Key& songKey) const;

private:
    void readFile(const std::string& path);
    std::map<std::string, PatternSpec> mPatterns;
};

} // namespace composer
