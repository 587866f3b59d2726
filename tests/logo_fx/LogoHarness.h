// Test support for the logo effect: the effect with its members in reach, frames run in kit's real
// application shell at a chosen window size (SDL's offscreen driver, llvmpipe) after the shared resources
// exist, the window read back, a working folder whose images a test may replace, and a fixture that
// starts every test from the demo's starting values (fading statics, clock, both generators).
#pragma once

#include "fx/CLogoFX.h"
#include "tests/support/GlTestContext.h"

#include <glm/vec4.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

// The effect with its members and fading values readable and writable by tests. In the demo the effect
// list releases what init built; a probe, which no list holds, releases it when it goes (release again is
// harmless).
class LogoProbe : public CLogoFX {
public:
    ~LogoProbe() override { release(); }

    using CLogoFX::getStatics;
    using CLogoFX::setStatics;
    using CLogoFX::Statics;

    using CLogoFX::mColors;
    using CLogoFX::mLogoTex;
    using CLogoFX::mMeshBatch;
    using CLogoFX::mNoiseBuffer;
    using CLogoFX::mNoiseBufferSize;
    using CLogoFX::mNoiseTexA;
    using CLogoFX::mNoiseTexB;
    using CLogoFX::mParticleBatch1;
    using CLogoFX::mParticleBatch2;
    using CLogoFX::mPositions1;
    using CLogoFX::mPositions2;
    using CLogoFX::mSizes;
    using CLogoFX::mSpriteTex0;
    using CLogoFX::mSpriteTex1;
    using CLogoFX::mTitleTex;
};

using LogoFXStatics = LogoProbe::Statics;
inline LogoFXStatics getLogoFXStaticsForTest() {
    return LogoProbe::getStatics();
}
inline void setLogoFXStaticsForTest(const LogoFXStatics& values) {
    LogoProbe::setStatics(values);
}

// Opens a window of width x height in kit's shell, frames as fast as they come, builds the shared
// resources in setup, then calls `frame` in each frame's draw with the frame count (1, 2, ...) until it
// returns false. Exceptions leave through here.
void runInWindow(int width, int height, const std::function<bool(uint32_t frame)>& frame);

// Initialises an effect in a width x height window, runs `body` in the first frame and expects no OpenGL
// error from either.
void withEffect(int width, int height, const std::function<void(LogoProbe&)>& body);

// The run-time rand as documented, kept apart from kit's copy.
struct RandReplica {
    uint32_t state;
    int next() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7fffu);
    }
};

// The window's back buffer as drawn so far, row 0 at the top.
kit::test::Pixels readWindow();

// The RGBA8 contents of a 2-D texture, first row (t = 0) first.
std::vector<uint8_t> textureBytes(const kit::gl::Texture2dRef& texture);

// A working folder holding copies of the data files that setup and the effect read, where a test may
// replace an image; the process works in it while the object lives.
class DataFolder {
public:
    DataFolder();
    ~DataFolder();
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    // Writes data/<name> as a PNG of width x height, pixel(x, y) with y from the top.
    void writeImage(const std::string& name, int width, int height,
                    const std::function<glm::u8vec4(int x, int y)>& pixel) const;

private:
    std::filesystem::path mPrevious, mFolder;
};

// The statics as the demo starts with them.
constexpr LogoFXStatics kStartingStatics{255.0f, 0.0f, 0.0f, 1.0f, 1.0f, -14.0f};

// Every test starts from the starting statics, order 0, dt 0 and both generators at their start.
class LogoTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};
