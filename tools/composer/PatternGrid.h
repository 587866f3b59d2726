// The cells of one pattern as the voice lines fill them: it refuses a second write to a cell that a
// line has taken, naming both lines. It knows nothing of notes or instruments.
#pragma once

#include "tools/xm/XmWriter.h"

#include <string>
#include <vector>

namespace composer {

class CPatternGrid {
public:
    CPatternGrid(int rows, int channels);

    // Writes `cell` at (row, channel); rows outside the pattern are dropped (an echo running past
    // its end). Throws std::invalid_argument when the cell is taken.
    void put(int row, int channel, const xm::Cell& cell, const std::string& origin);
    xm::Pattern& pattern() { return mPattern; }

private:
    xm::Pattern mPattern;
    std::vector<std::string> mOwner;
};

} // namespace composer
