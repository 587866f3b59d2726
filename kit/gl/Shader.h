// Stock programs (the framework's `ShaderDef` and `getStockShader`): small built-in programs for flat
// colour, texturing and Lambert lighting, built once per context on first use. As in the framework, the
// current colour reaches the result only through `color()`; the texture is read from unit 0 (`uTex0`);
// Lambert lights from the eye's direction (0, 0, 1) in eye space.
#pragma once

#include "kit/gl/GlslProg.h"

#include <cstdint>

namespace kit::gl {

class ShaderDef {
public:
    // Multiply by the vertex colour `ciColor` (the current colour for geometry without colours).
    ShaderDef& color() {
        mKey |= kColor;
        return *this;
    }
    // Multiply by the texture on unit 0 at `ciTexCoord0`.
    ShaderDef& texture() {
        mKey |= kTexture;
        return *this;
    }
    // Multiply by the Lambert term of `ciNormal` against a light along the view direction.
    ShaderDef& lambert() {
        mKey |= kLambert;
        return *this;
    }

    uint32_t getKey() const { return mKey; }

    static constexpr uint32_t kColor = 1, kTexture = 2, kLambert = 4;

private:
    uint32_t mKey = 0;
};

// The stock program for `def`, made on first use and shared afterwards.
GlslProgRef getStockShader(const ShaderDef& def);

namespace detail {
// Builds the stock program for a key (used by Context's cache).
GlslProgRef buildStockProgram(uint32_t key);
} // namespace detail

} // namespace kit::gl
