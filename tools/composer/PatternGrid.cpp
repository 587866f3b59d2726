// See PatternGrid.h.
#include "tools/composer/PatternGrid.h"

#include <stdexcept>

namespace composer {

CPatternGrid::CPatternGrid(int rows, int channels)
    : mPattern(rows, channels), mOwner(static_cast<size_t>(rows * channels)) {}

void CPatternGrid::put(int row, int channel, const xm::Cell& cell, const std::string& origin) {
    if (row < 0 || row >= mPattern.rows)
        return;
    xm::Cell& c = mPattern.at(row, channel);
    std::string& owner = mOwner[static_cast<size_t>(row * mPattern.channels() + channel)];
    // A cell counts as taken by its contents, so putting an empty cell leaves it free for a later
    // line.
    if (!c.empty())
        throw std::invalid_argument("row " + std::to_string(row) + " channel " + std::to_string(channel + 1) +
                                    " is already used by " + owner);
    c = cell;
    owner = origin;
}

} // namespace composer
