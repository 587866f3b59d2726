// Glyph outlines on a grid of cap height 100 and stroke 24, with 45-degree chamfers on the
// rounded letters. Distances to a polygon are exact (nearest edge, sign by crossings).
#include "tools/datagen/Lettering.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using glm::vec2;
using Polygon = std::vector<vec2>;

// One filled polygon with any holes cut out of it, in glyph units: x from the glyph's left edge, y
// up from the baseline.
struct GlyphShape {
    Polygon outline;
    std::vector<Polygon> holes;
};

// The advance is the glyph's own width; spacing between letters is added separately by the
// constructor.
struct Glyph {
    float advance;
    std::vector<GlyphShape> shapes;
};

// The four corners run counter-clockwise from (x0, y0), with no holes.
GlyphShape rect(float x0, float y0, float x1, float y1) {
    return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, {}};
}

// The table is built once, on the first call, and shared by every later lookup.
const std::map<char, Glyph>& glyphs() {
    static const std::map<char, Glyph> table = {
        {'A',
         {84.0f,
          {{{{0, 0}, {24, 0}, {24, 30}, {60, 30}, {60, 0}, {84, 0}, {84, 76}, {60, 100}, {24, 100}, {0, 76}},
            {{{24, 54}, {60, 54}, {60, 68}, {52, 76}, {32, 76}, {24, 68}}}}}}},
        {'E', {72.0f, {rect(0, 0, 24, 100), rect(24, 76, 72, 100), rect(24, 38, 62, 62), rect(24, 0, 72, 24)}}},
        {'H', {84.0f, {rect(0, 0, 24, 100), rect(60, 0, 84, 100), rect(24, 38, 60, 62)}}},
        {'I', {24.0f, {rect(0, 0, 24, 100)}}},
        {'K',
         {86.0f,
          {rect(0, 0, 24, 100),
           {{{24, 44}, {52, 44}, {86, 100}, {58, 100}}, {}},
           {{{58, 0}, {86, 0}, {56, 56}, {28, 56}}, {}}}}},
        {'L', {68.0f, {rect(0, 0, 24, 100), rect(24, 0, 68, 24)}}},
        {'M',
         {104.0f,
          {{{{0, 0},
             {24, 0},
             {24, 62},
             {52, 30},
             {80, 62},
             {80, 0},
             {104, 0},
             {104, 100},
             {82, 100},
             {52, 64},
             {22, 100},
             {0, 100}},
            {}}}}},
        {'O',
         {88.0f,
          {{{{20, 0}, {68, 0}, {88, 20}, {88, 80}, {68, 100}, {20, 100}, {0, 80}, {0, 20}},
            {{{32, 24}, {56, 24}, {64, 32}, {64, 68}, {56, 76}, {32, 76}, {24, 68}, {24, 32}}}}}}},
        {'R',
         {90.0f,
          {{{{0, 0}, {24, 0}, {24, 36}, {46, 36}, {64, 0}, {90, 0}, {68, 42}, {84, 58}, {84, 84}, {68, 100}, {0, 100}},
            {{{24, 58}, {60, 58}, {60, 72}, {56, 76}, {24, 76}}}}}}},
        {'T', {84.0f, {rect(0, 76, 84, 100), rect(30, 0, 54, 76)}}},
        {'V', {88.0f, {{{{0, 100}, {30, 0}, {58, 0}, {88, 100}, {63, 100}, {44, 34}, {25, 100}}, {}}}}},
    };
    return table;
}

// Returns the distance to the nearest edge, negative when p is inside. Squared distances are
// compared throughout, and the square root is taken once at the end.
float polygonDistance(vec2 p, const Polygon& v) {
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1.0f;
    // j trails i, so the loop visits every edge (v[j], v[i]), including the closing edge from the
    // last vertex back to the first.
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        vec2 e = v[j] - v[i];
        vec2 w = p - v[i];
        // b is p's offset from the nearest point on the segment, with the projection clamped to
        // [0, 1]. For example, with v[i] = (0,0), v[j] = (10,0) and p = (4,3), the projection is
        // 40 / 100 = 0.4 and b = (0,3), so the squared distance is 9.
        vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        // An edge counts as a crossing when it spans p.y (one end inclusive, the other exclusive,
        // so a vertex on p.y counts once) and p is on the matching side. An odd number of
        // crossings leaves s negative.
        bool c0 = p.y >= v[i].y, c1 = p.y<v[j].y, c2 = e.x * w.y> e.y * w.x;
        if ((c0 && c1 && c2) || (!c0 && !c1 && !c2)) {
            s = -s;
        }
    }
    return s * std::sqrt(d);
}

} // namespace

// x is the pen position. Characters with no glyph are skipped without adding spacing, so spacing
// only falls between drawn letters.
CLettering::CLettering(const std::string& text, float spacing, float slant) : mSlant(slant) {
    float x = 0.0f;
    bool first = true;
    for (char ch : text) {
        auto it = glyphs().find(ch);
        if (it == glyphs().end()) {
            continue;
        }
        if (!first) {
            x += spacing;
        }
        first = false;
        for (const GlyphShape& g : it->second.shapes) {
            Shape s;
            s.outline = g.outline;
            s.holes = g.holes;
            // The box starts inverted so the first point sets it. Only the outline is scanned,
            // since each hole in the table lies inside its outline.
            s.lo = vec2(1e9f);
            s.hi = vec2(-1e9f);
            for (vec2& q : s.outline) {
                q.x += x;
                s.lo = glm::min(s.lo, q);
                s.hi = glm::max(s.hi, q);
            }
            for (Polygon& h : s.holes) {
                for (vec2& q : h) {
                    q.x += x;
                }
            }
            mShapes.push_back(s);
        }
        x += it->second.advance;
    }
    // No spacing follows the last letter, and the top of a cap (y = 100) is shifted right by slant
    // * 100. For "HI" with spacing 14 and slant 0.2: 84 + 14 + 24 + 20 = 142.
    mWidth = x + slant * 100.0f;
}

float CLettering::distance(glm::vec2 p) const {
    vec2 q(p.x - mSlant * p.y, p.y); // undo the slant; distances stay close enough for shading
    float best = 1e9f;
    for (const Shape& s : mShapes) {
        // The box distance is a lower bound: skip shapes that cannot be nearer.
        vec2 outside = glm::max(glm::max(s.lo - q, q - s.hi), vec2(0.0f));
        // The box distance is 0 for a point inside the box, so a shape containing q is never
        // skipped.
        if (glm::length(outside) >= best) {
            continue;
        }
        float d = polygonDistance(q, s.outline);
        for (const Polygon& h : s.holes) {
            // Taking max(d, -hole) subtracts the hole: inside a hole the hole distance is
            // negative, so its negation pushes d positive.
            d = std::max(d, -polygonDistance(q, h));
        }
        // Shapes are joined by taking the smallest signed distance.
        best = std::min(best, d);
    }
    // The shear stretches distances across slanted edges by up to sqrt(1 + slant^2).
    return best / std::sqrt(1.0f + mSlant * mSlant);
}
