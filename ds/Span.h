// The music positions at which an effect is switched on and off.
#pragma once

#include <cstdint>

namespace ds {

struct Span {
    int32_t startOrder;
    int32_t startRow;
    int32_t endOrder;
    int32_t endRow;
};

} // namespace ds
