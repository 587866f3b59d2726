// demo_pictures: pictures of the demo itself. Runs DemoApp with both effects, the layer composite and
// the scanline overlay in kit's shell on llvmpipe (SDL's offscreen driver, no display, no sound device)
// and writes the window as a PNG at each chosen music position. The music is pulled through kit's pulled
// output, a sixtieth of a second per frame, and the clock's counter follows the music heard, so each
// picture shows what playing the song up to there at 60 frames per second shows. It draws nothing of
// its own and changes nothing the demo does.
// Usage (from the folder that holds data/): demo_pictures <width>x<height> <order>:<row>=<file.png>...
#include "app/RunDemo.h"
#include "ds/Music.h"
#include "kit/audio/PulledClock.h"

#include <epoxy/gl.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kFramesPerSecond = 60;
// As long as the same row is heard the song has ended: its longest rows last 1.6 s.
constexpr double kEndOfSong = 10.0;

struct Shot {
    int order, row;
    std::string file;
    bool reachedBy(int o, int r) const { return o > order || (o == order && r >= row); }
};

bool parseSize(const char* text, int& width, int& height) {
    char tail = 0;
    return std::sscanf(text, "%dx%d%c", &width, &height, &tail) == 2 && width >= 16 && height >= 16 && width <= 8192 &&
           height <= 8192;
}

bool parseShot(const char* text, Shot& shot) {
    int consumed = 0;
    if (std::sscanf(text, "%d:%d=%n", &shot.order, &shot.row, &consumed) != 2 || consumed == 0 ||
        text[consumed] == '\0' || shot.order < 0 || shot.row < 0 || shot.order > 65535 || shot.row > 65535) {
        return false;
    }
    shot.file = text + consumed;
    return true;
}

// The window's back buffer as drawn this frame, written as an 8-bit RGB PNG.
bool writeWindow(const std::string& file, int width, int height) {
    std::vector<unsigned char> bottomUp(static_cast<size_t>(width) * height * 3);
    GLint readFramebuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // llvmpipe's reads need not wait for every queued pass (see the tests' read helpers); wait for all.
    glFinish();
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // A negative stride: OpenGL hands the bottom row first.
    const int written = png_image_write_to_file(&image, file.c_str(), 0, bottomUp.data(), -width * 3, nullptr);
    if (written == 0) {
        std::fprintf(stderr, "demo_pictures: cannot write %s: %s\n", file.c_str(), image.message);
    }
    png_image_free(&image);
    return written != 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: demo_pictures <width>x<height> <order>:<row>=<file.png>...\n"
                             "  run it from the folder that holds data/\n");
        return 2;
    }
    int width = 0, height = 0;
    if (!parseSize(argv[1], width, height)) {
        std::fprintf(stderr, "demo_pictures: \"%s\" is not a window size such as 1280x720 (16 to 8192 each way)\n",
                     argv[1]);
        return 2;
    }
    std::vector<Shot> shots;
    for (int i = 2; i < argc; ++i) {
        Shot shot;
        if (!parseShot(argv[i], shot)) {
            std::fprintf(stderr, "demo_pictures: \"%s\" is not <order>:<row>=<file.png> (order and row 0 to 65535)\n",
                         argv[i]);
            return 2;
        }
        shots.push_back(shot);
    }
    std::stable_sort(shots.begin(), shots.end(), [](const Shot& a, const Shot& b) {
        return a.order < b.order || (a.order == b.order && a.row < b.row);
    });

    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    kit::audio::PulledClock clock(kRate);

    size_t next = 0;
    bool failed = false;
    double rowSince = 0.0;
    int lastOrder = -1, lastRow = -1;
    kit::app::LaunchHooks hooks;
    hooks.afterDraw = [&](kit::app::App& app) {
        const int order = ds::getOrder(), row = ds::getRow();
        while (next < shots.size() && shots[next].reachedBy(order, row)) {
            if (writeWindow(shots[next].file, kit::app::getWindowWidth(), kit::app::getWindowHeight())) {
                std::printf("%s: order %d row %d, %.2f s\n", shots[next].file.c_str(), order, row, ds::getTime());
            } else {
                failed = true;
            }
            ++next;
        }
        if (failed || next == shots.size()) {
            app.quit();
            return;
        }
        if (order != lastOrder || row != lastRow) {
            lastOrder = order;
            lastRow = row;
            rowSince = ds::getTime();
        } else if (ds::getTime() - rowSince > kEndOfSong) {
            std::fprintf(stderr, "demo_pictures: the song ends at order %d row %d, before order %d row %d\n", order,
                         row, shots[next].order, shots[next].row);
            failed = true;
            app.quit();
        }
    };
    hooks.afterFrame = [&](kit::app::App&) { clock.pull(kRate / kFramesPerSecond); };
    const int code = runDemo(
        [&](kit::app::Settings* settings) {
            settings->setWindowSize(width, height);
            settings->disableFrameRate();
        },
        hooks);
    if (code != 0) {
        return code;
    }
    return failed || next < shots.size() ? 1 : 0;
}
