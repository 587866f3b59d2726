// Axis-aligned rectangles as the demo's calls use them: `Rectf` (float corners x1, y1, x2, y2, with
// y growing downwards in window use) and `Area` (integer pixels, convertible to `Rectf`), and
// `getCenteredFit`. Corners are kept as given: a rectangle whose corners come in the other order is
// not normalised (its width and height are then negative).
#pragma once

#include <glm/vec2.hpp>

#include <algorithm>

namespace kit {

template <typename T> class RectT {
public:
    T x1 = 0, y1 = 0, x2 = 0, y2 = 0;

    RectT() = default;
    RectT(T left, T top, T right, T bottom) : x1(left), y1(top), x2(right), y2(bottom) {}
    RectT(const glm::vec<2, T>& upperLeft, const glm::vec<2, T>& lowerRight)
        : x1(upperLeft.x), y1(upperLeft.y), x2(lowerRight.x), y2(lowerRight.y) {}

    T getWidth() const { return x2 - x1; }
    T getHeight() const { return y2 - y1; }
    glm::vec<2, T> getSize() const { return {getWidth(), getHeight()}; }
    glm::vec<2, T> getCenter() const { return {(x1 + x2) / 2, (y1 + y2) / 2}; }
    glm::vec<2, T> getUpperLeft() const { return {x1, y1}; }
    glm::vec<2, T> getUpperRight() const { return {x2, y1}; }
    glm::vec<2, T> getLowerLeft() const { return {x1, y2}; }
    glm::vec<2, T> getLowerRight() const { return {x2, y2}; }

    // This rectangle moved to the centre of `other`; scaled in proportion to the largest size that fits
    // inside `other` when it does not fit already, or always when `expand` is set (so smaller ones grow).
    RectT getCenteredFit(const RectT& other, bool expand) const {
        T w = getWidth(), h = getHeight();
        const bool fits = w <= other.getWidth() && h <= other.getHeight();
        if ((expand || !fits) && w > 0 && h > 0) {
            const T scale = std::min(other.getWidth() / w, other.getHeight() / h);
            w *= scale;
            h *= scale;
        }
        const glm::vec<2, T> c = other.getCenter();
        return RectT(c.x - w / 2, c.y - h / 2, c.x + w / 2, c.y + h / 2);
    }

    bool operator==(const RectT& o) const { return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2; }
};

using Rectf = RectT<float>;

// Integer pixel rectangle; converts to Rectf for drawing.
class Area {
public:
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;

    Area() = default;
    Area(int left, int top, int right, int bottom) : x1(left), y1(top), x2(right), y2(bottom) {}
    Area(const glm::ivec2& upperLeft, const glm::ivec2& lowerRight)
        : x1(upperLeft.x), y1(upperLeft.y), x2(lowerRight.x), y2(lowerRight.y) {}

    int getWidth() const { return x2 - x1; }
    int getHeight() const { return y2 - y1; }
    glm::ivec2 getSize() const { return {getWidth(), getHeight()}; }

    operator Rectf() const {
        return Rectf(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2));
    }
};

} // namespace kit
