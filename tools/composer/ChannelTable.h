// The song's channel names, and how a voice line's target maps onto them: a name is one channel, a
// group name "pad" is every channel called "pad.<n>", in order. Knows nothing of the notation.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace composer {

// Channel names as the song declares them; a group "pad" is every channel named "pad.<n>".
class CChannelTable {
public:
    explicit CChannelTable(std::vector<std::string> names) : mNames(std::move(names)) {}

    int size() const { return static_cast<int>(mNames.size()); }
    // The channels a target names: itself, or its group in order. Throws std::invalid_argument.
    std::vector<int> resolve(const std::string& target) const;

private:
    std::vector<std::string> mNames;
};

} // namespace composer
