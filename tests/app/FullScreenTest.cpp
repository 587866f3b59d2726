// Full screen at a mode smaller than the desktop, as the setup dialog's defaults start it, on Xorg
// with the dummy driver (a 1920 x 1080 desktop): with no window manager, where the window keeps
// the mode's size, and under a real one (openbox, started here), where it covers the screen. In
// every state the window's size in kit, the viewport, the framebuffers made at setup, and the
// picture read back from the screen (squares drawn at the window's corners in window pixels, the
// scanline overlay) agree with what the window system says the window is; 'f' back and forth
// keeps it so.
#include "app/RunDemo.h"
#include "ds/Music.h"
#include "ds/SharedData.h"
#include "kit/audio/Audio.h"
#include "kit/gl/gl.h"
#include "tests/modules/TestModules.h"
#include "tests/support/WindowManager.h"
#include "tests/support/XTools.h"

// GoogleTest before Xlib, whose macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <epoxy/gl.h>

#include <functional>
#include <optional>
#include <vector>

using namespace kit;

namespace {

const glm::ivec2 kDesktop(1920, 1080);
const glm::ivec2 kMode(1280, 720);
constexpr int kSquare = 200;

// Where the X window is on the screen.
struct Geometry {
    glm::ivec2 origin{0, 0};
    glm::ivec2 size{0, 0};
    bool operator==(const Geometry& o) const { return origin == o.origin && size == o.size; }
    bool operator!=(const Geometry& o) const { return !(*this == o); }
};

Display* sdlDisplay(SDL_Window* window, ::Window* xid) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return nullptr;
    }
    *xid = info.info.x11.window;
    return info.info.x11.display;
}

Geometry geometryOf(Display* display, ::Window xid) {
    ::Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    Geometry g;
    if (XGetGeometry(display, xid, &root, &x, &y, &width, &height, &border, &depth) != 0 &&
        XTranslateCoordinates(display, xid, root, 0, 0, &x, &y, &child)) {
        g.origin = {x, y};
        g.size = {static_cast<int>(width), static_cast<int>(height)};
    }
    return g;
}

// The screen's pixels over the window, as the viewer sees them; empty when it is not all on screen.
class ScreenShot {
public:
    ScreenShot(Display* display, const Geometry& g) {
        if (g.origin.x >= 0 && g.origin.y >= 0 && g.origin.x + g.size.x <= kDesktop.x &&
            g.origin.y + g.size.y <= kDesktop.y && g.size.x > 0 && g.size.y > 0) {
            XSync(display, False); // the presented frame has reached the server
            mImage = XGetImage(display, DefaultRootWindow(display), g.origin.x, g.origin.y,
                               static_cast<unsigned>(g.size.x), static_cast<unsigned>(g.size.y), AllPlanes, ZPixmap);
        }
    }
    ~ScreenShot() {
        if (mImage != nullptr) {
            XDestroyImage(mImage);
        }
    }
    ScreenShot(const ScreenShot&) = delete;
    ScreenShot& operator=(const ScreenShot&) = delete;

    bool valid() const { return mImage != nullptr; }
    // (red, green, blue) at a window pixel, 0 to 255.
    glm::ivec3 at(int x, int y) const {
        const unsigned long p = XGetPixel(mImage, x, y);
        return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff), static_cast<int>(p & 0xff)};
    }

private:
    XImage* mImage = nullptr;
};

// What one settled state showed.
struct Observed {
    Geometry window;     // the X window
    glm::ivec2 kitSize;  // kit's window size
    glm::ivec4 viewport; // the viewport the frame was drawn with
    glm::ivec3 topLeft, bottomRight, middle, cornerTopLeft, cornerBottomRight;
    std::vector<int> bottomRowsGreen; // green of the last 40 rows, 100 pixels from the right edge
};

// The green channel the scanline overlay leaves over the opaque green square at window row y.
int expectedGreen(int y, int height) {
    const int line = (y + 2) / 4; // 4-pixel lines centred on y = 0, 4, 8, ...
    if (line * 4 >= height) {
        return 255;
    }
    const float grey = line % 2 == 0 ? 0.15f : 0.25f;
    return static_cast<int>((grey * 0.25f + 0.75f) * 255.0f + 0.5f);
}

// What leads from one observed state to the next, given the demo's X window.
using Step = std::function<void(::Window xid)>;

// The viewer presses 'f'.
void pressF(::Window) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    key.key.keysym.sym = SDLK_f;
    SDL_PushEvent(&key);
}

// Another client (a window manager that starts late, a tool) gives the window the whole screen.
void coverTheScreen(::Window xid) {
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XMoveResizeWindow(other, xid, 0, 0, static_cast<unsigned>(kDesktop.x), static_cast<unsigned>(kDesktop.y));
    XSync(other, False);
    XCloseDisplay(other);
}

class FullScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under tests/support/with-x xorg";
        audio::setOutputFactory([this] {
            auto output = std::make_unique<testmod::ScriptedOutput>();
            mOutput = output.get();
            return output;
        });
    }
    void TearDown() override { audio::setOutputFactory(nullptr); }

    // Runs the demo full screen at the mode's size. It waits until the window has settled and
    // observes it, then takes each step in turn and observes the state it leads to.
    std::vector<Observed> run(const std::vector<Step>& steps, glm::ivec2* fboSize) {
        std::vector<Observed> seen;
        std::vector<Geometry> recent;
        glm::ivec4 viewport(0);
        int frames = 0;
        app::LaunchHooks hooks;
        hooks.beforeDraw = [fboSize](app::App&) {
            *fboSize = {gFbo[0]->getWidth(), gFbo[0]->getHeight()};
            // Drawn with the shell's own viewport and window matrices.
            const int w = app::getWindowWidth(), h = app::getWindowHeight();
            gl::clear(ColorA(0, 0, 1, 1));
            gl::color(ColorA(1, 0, 0, 1));
            gl::drawSolidRect(Rectf(0, 0, kSquare, kSquare));
            gl::color(ColorA(0, 1, 0, 1));
            gl::drawSolidRect(Rectf(static_cast<float>(w - kSquare), static_cast<float>(h - kSquare),
                                    static_cast<float>(w), static_cast<float>(h)));
        };
        hooks.afterDraw = [&](app::App&) { glGetIntegerv(GL_VIEWPORT, &viewport.x); };
        hooks.afterFrame = [&](app::App& a) {
            if (frames == 0) {
                // Order 4 row 15 switches the logo part off: the window shows the test's picture.
                testmod::pullTo(*mOutput, ds::gMusic, 4, 15);
            }
            // Paced at 60 frames per second: about xtools::kPatienceMs, more on a machine too busy for 60.
            if (++frames > 60 * xtools::kPatienceMs / 1000) {
                ADD_FAILURE() << "the window did not settle";
                a.quit();
                return;
            }
            ::Window xid = 0;
            Display* display = sdlDisplay(static_cast<SDL_Window*>(a.getWindow()->getNative()), &xid);
            ASSERT_NE(display, nullptr);
            recent.push_back(geometryOf(display, xid));
            // Settled: the same geometry for ten frames, the last one drawn after kit knew it.
            if (recent.size() < 10 || recent.front() != recent.back() ||
                recent.back().size != a.getWindow()->getSize()) {
                if (recent.size() >= 10) {
                    recent.erase(recent.begin());
                }
                return;
            }
            recent.clear();
            Observed o;
            o.window = geometryOf(display, xid);
            o.kitSize = a.getWindow()->getSize();
            o.viewport = viewport;
            const ScreenShot shot(display, o.window);
            if (shot.valid()) {
                const glm::ivec2 s = o.window.size;
                o.topLeft = shot.at(kSquare / 2, kSquare / 2);
                o.bottomRight = shot.at(s.x - kSquare / 2, s.y - kSquare / 2);
                o.middle = shot.at(s.x / 2, s.y / 2);
                o.cornerTopLeft = shot.at(0, 0);
                o.cornerBottomRight = shot.at(s.x - 1, s.y - 1);
                for (int y = s.y - 40; y < s.y; ++y) {
                    o.bottomRowsGreen.push_back(shot.at(s.x - kSquare / 2, y).g);
                }
            }
            seen.push_back(o);
            if (seen.size() > steps.size()) {
                a.quit();
                return;
            }
            steps[seen.size() - 1](xid);
        };
        const int code = runDemo(
            [](app::Settings* settings) {
                settings->setWindowSize(kMode.x, kMode.y);
                settings->setFullScreen(true);
                settings->setAlwaysOnTop(true);
                // Paced at 60 frames per second, as with V-Sync: unpaced full-HD frames on llvmpipe
                // would take every core from the tests running beside this one.
                settings->setFrameRate(60.0f);
            },
            hooks);
        EXPECT_EQ(code, 0);
        return seen;
    }

    testmod::ScriptedOutput* mOutput = nullptr;

    // Checks one observed state against the window the window system reports.
    static void expectPictureMatchesWindow(const Observed& o) {
        const glm::ivec2 s = o.window.size;
        EXPECT_EQ(o.kitSize, s) << "kit's window size";
        EXPECT_EQ(o.viewport, glm::ivec4(0, 0, s.x, s.y));
        ASSERT_EQ(o.bottomRowsGreen.size(), 40u) << "the window is not all on the screen";
        auto isMostly = [](const glm::ivec3& c, int channel) {
            return c[channel] > 150 && c[(channel + 1) % 3] < 100 && c[(channel + 2) % 3] < 100;
        };
        EXPECT_TRUE(isMostly(o.topLeft, 0)) << "red square at the top-left";
        EXPECT_TRUE(isMostly(o.cornerTopLeft, 0)) << "the window's first pixel";
        EXPECT_TRUE(isMostly(o.bottomRight, 1)) << "green square at the bottom-right";
        EXPECT_TRUE(isMostly(o.cornerBottomRight, 1)) << "the window's last pixel";
        EXPECT_TRUE(isMostly(o.middle, 2)) << "the background between them";
        for (int i = 0; i < 40; ++i) {
            const int y = s.y - 40 + i;
            EXPECT_NEAR(o.bottomRowsGreen[static_cast<size_t>(i)], expectedGreen(y, s.y), 2) << "overlay at row " << y;
        }
    }
};

// No window manager: the window keeps the mode's size through 'f' back and forth, and the picture
// fits it. When another client then gives it the whole screen (a size that SDL had already
// assumed, so SDL itself reports no change), the picture follows the window system's report.
TEST_F(FullScreen, WithoutAWindowManagerThePictureFitsTheWindowItIs) {
    glm::ivec2 fboSize(0);
    const std::vector<Observed> seen = run({pressF, pressF, coverTheScreen}, &fboSize);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(fboSize, kMode) << "framebuffers made at setup";
    const glm::ivec2 expected[] = {kMode, kMode, kMode, kDesktop};
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE("state " + std::to_string(i));
        EXPECT_EQ(seen[i].window.size, expected[i]);
        expectPictureMatchesWindow(seen[i]);
    }
}

// Under a window manager full screen covers the whole screen, and 'f' gives the mode's window back.
TEST_F(FullScreen, UnderAWindowManagerItCoversTheScreenAndThePictureFollows) {
    xtools::WindowManager manager;
    ASSERT_TRUE(manager.waitUntilManaging()) << "openbox did not start";
    glm::ivec2 fboSize(0);
    const std::vector<Observed> seen = run({pressF, pressF}, &fboSize);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(fboSize, kDesktop) << "framebuffers made at setup";
    const glm::ivec2 expected[] = {kDesktop, kMode, kDesktop};
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE("state " + std::to_string(i));
        EXPECT_EQ(seen[i].window.size, expected[i]);
        if (expected[i] == kDesktop) {
            EXPECT_EQ(seen[i].window.origin, glm::ivec2(0, 0));
        }
        expectPictureMatchesWindow(seen[i]);
    }
}

} // namespace
