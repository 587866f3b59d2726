// Test support for the logo effect. See LogoHarness.h.
#include "tests/logo_fx/LogoHarness.h"

#include "ds/Music.h"
#include "ds/SharedData.h"
#include "kit/app/App.h"
#include "kit/sys/Rand.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <epoxy/gl.h>

#include <cstdlib>
#include <vector>

namespace {

// A kit application whose draw hands the frame count to the test's callback and quits once it
// returns false. setup builds the shared resources before the first draw.
class FrameApp : public kit::app::App {
public:
    explicit FrameApp(const std::function<bool(uint32_t)>& frame) : mFrame(frame) {}
    void setup() override { initSharedData(); }
    void draw() override {
        // The callback gets getElapsedFrames, which the header gives as 1, 2, and so on.
        if (!mFrame(getElapsedFrames())) {
            quit();
        }
    }

private:
    std::function<bool(uint32_t)> mFrame;
};

} // namespace

void runInWindow(int width, int height, const std::function<bool(uint32_t)>& frame) {
    // Because the last argument is 0, a driver already chosen in the environment is kept.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    kit::app::launch([&frame] { return new FrameApp(frame); },
                     [width, height](kit::app::Settings* settings) {
                         settings->setWindowSize(width, height);
                         settings->disableFrameRate();
                     },
                     "logo test");
}

void withEffect(int width, int height, const std::function<void(LogoProbe&)>& body) {
    LogoProbe fx;
    runInWindow(width, height, [&](uint32_t) {
        fx.init();
        body(fx);
        // GL errors are counted across both init and the body.
        EXPECT_EQ(kit::gl::getErrorCount(), 0);
        return false;
    });
}

kit::test::Pixels readWindow() {
    // Selects the default framebuffer's back buffer, so the read returns the window even if an
    // effect left an offscreen target bound.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    return kit::test::readPixels(kit::app::getWindowWidth(), kit::app::getWindowHeight());
}

std::vector<uint8_t> textureBytes(const kit::gl::Texture2dRef& texture) {
    // The size is computed in size_t. It is sized for tightly packed RGBA8, which the pack
    // alignment of 1 below guarantees.
    std::vector<uint8_t> bytes(static_cast<size_t>(texture->getWidth()) * texture->getHeight() * 4);
    GLint previous = 0;
    // The previous 2-D binding is saved and restored, so reading a texture does not change what
    // the caller has bound.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture->getId());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return bytes;
}

DataFolder::DataFolder() : mPrevious(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "logo_fx_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs the writable buffer of a local string.
    mFolder = mkdtemp(pattern.data());
    std::filesystem::create_directory(mFolder / "data");
    for (const char* name : {"sm.vert", "sm.frag", "env_map.vert", "env_map.frag", "rainbow.png", "vexa.png",
                             "zudo.png", "0.png", "1.png"}) {
        // Copies from the data folder under the starting directory; copy_file throws if a file is
        // missing there.
        std::filesystem::copy_file(mPrevious / "data" / name, mFolder / "data" / name);
    }
    // After this, relative data/ paths in setup and the effect resolve to the copies.
    std::filesystem::current_path(mFolder);
}

DataFolder::~DataFolder() {
    // The directory is restored before remove_all, so the process never works in a deleted folder.
    std::filesystem::current_path(mPrevious);
    std::filesystem::remove_all(mFolder);
}

void DataFolder::writeImage(const std::string& name, int width, int height,
                            const std::function<glm::u8vec4(int, int)>& pixel) const {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const glm::u8vec4 p = pixel(x, y);
            for (int k = 0; k < 4; ++k) {
                // Row-major with y = 0 first, and stb writes the first row as the top of the
                // image.
                rgba[(static_cast<size_t>(y) * width + x) * 4 + k] = p[k];
            }
        }
    }
    const std::string path = (mFolder / "data" / name).string();
    // ASSERT_NE returns only from writeImage, so the calling test carries on with the failure
    // recorded.
    ASSERT_NE(stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4), 0) << path;
}

void LogoTest::SetUp() {
    setLogoFXStaticsForTest(kStartingStatics);
    ds::gOrder = 0;
    ds::gRow = 0;
    ds::gDeltaTime = 0.0;
    kit::sys::setRandState(1);
    kit::Rand::randSeed(kit::Rand::kDefaultSeed);
}

void LogoTest::TearDown() {
    // Resetting on the way out too means whatever runs after a test also sees the starting values.
    SetUp();
}
