// The whole score: song.txt (title, key, size, channels, pattern list, order list), the
// instruments and the patterns, composed into one XM module of the exact size the song asks for.
// Deterministic: the same score gives the same bytes.
#pragma once

#include "tools/composer/Harmony.h"
#include "tools/composer/InstrumentBank.h"
#include "tools/composer/PatternSet.h"
#include "tools/xm/XmWriter.h"

#include <memory>
#include <string>
#include <vector>

namespace composer {

class CSong {
public:
    // Reads <folder>/song.txt, <folder>/instruments.txt and <folder>/patterns/*.txt.
    // Throws ScoreError naming the file and line at fault.
    explicit CSong(const std::string& folder);

    // The module, padded to the song's size. Throws ScoreError when it does not fit.
    xm::Module compose() const;
    size_t size() const { return mSize; }

private:
    void checkHeldNotes(const xm::Module& module) const;

    std::string mTitle, mTracker;
    size_t mSize = 0;
    harmony::Key mKey;
    int mSpeed = 6, mTempo = 125, mRestart = 0;
    std::vector<std::string> mChannels, mPatternNames, mOrder;
    std::unique_ptr<CInstrumentBank> mBank;
    std::unique_ptr<CPatternSet> mPatterns;
};

} // namespace composer
