// See ChannelTable.h.
#include "tools/composer/ChannelTable.h"

#include <stdexcept>

namespace composer {

// An exact name wins and gives only that channel; otherwise every name starting with the target
// and a dot matches, in declared order, so "pad" takes "pad.1" but not "pads".
std::vector<int> CChannelTable::resolve(const std::string& target) const {
    std::vector<int> out;
    for (size_t i = 0; i < mNames.size(); ++i)
        if (mNames[i] == target)
            return {static_cast<int>(i)};
    for (size_t i = 0; i < mNames.size(); ++i)
        if (mNames[i].rfind(target + ".", 0) == 0)
            out.push_back(static_cast<int>(i));
    if (out.empty())
        throw std::invalid_argument("no channel or channel group named '" + target + "'");
    return out;
}

} // namespace composer
