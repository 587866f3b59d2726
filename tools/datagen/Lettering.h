// The demo's own lettering: a squared, chamfered display face drawn from polygons, for the
// logo and the title. Covers only the letters those two words need (A E H I K L M O R T V);
// other characters are skipped. Distances are exact, so outlines, bevels and glows can be
// shaded from them at any size.
#pragma once

#include <glm/vec2.hpp>
#include <string>
#include <vector>

class CLettering {
public:
    // Lays out `text` from x = 0 on the baseline y = 0 (y up), cap height 100 units,
    // `spacing` units between letters, slanted by x += slant * y.
    CLettering(const std::string& text, float spacing, float slant);

    // Width of the laid-out word in units, slant included.
    float width() const { return mWidth; }
    // Signed distance in units to the word's outline: negative inside.
    float distance(glm::vec2 p) const;

private:
    struct Shape {
        std::vector<glm::vec2> outline;
        std::vector<std::vector<glm::vec2>> holes;
        glm::vec2 lo, hi; // bounding box
    };

    std::vector<Shape> mShapes;
    float mWidth = 0.0f;
    float mSlant;
};
