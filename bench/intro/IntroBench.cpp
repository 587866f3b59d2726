// What a frame of the main part costs on llvmpipe, measured on the real demo (DemoApp with its effects,
// the composite and the overlay). The music is pulled through the opening a second per frame, then a
// sixtieth from order 3 row 48, so that frames see order 4 row 15 (the logo effect switches off) and order 5
// row 0 (the intro effect switches on), and a sixtieth per frame through the hall; every measured frame is
// checked to run the intro effect alone:
//   bench_intro                  every configuration below, each in a process of its own; plain and fast in turn
//   bench_intro frames W H [plain]
//                                200 frames at W x H (plain: with kit's fast paths off): medians of the wall
//                                time of whole frames (update, draw, present, waiting for llvmpipe to finish),
//                                those that redraw the cube map apart from those that do not, and of the main
//                                thread's CPU time
//   bench_intro cpu [FRAMES]     frames at 1280 x 720 as fast as they go, for a profiler; prints the main
//                                thread's CPU time per frame (own_cpu.sh runs it on Mesa's no-op driver
//                                under perf to tell the program's own work from the driver's; with
//                                BENCH_PERF_CONTROL naming perf's control fifo, the measured frames alone
//                                are recorded)
//   bench_intro mipmaps          what rebuilding the cube map's mip levels costs per redraw
// LP_NUM_THREADS (llvmpipe's rasterizer threads) is read once, when Mesa loads: the parent sets it for
// each child. It prints figures and checks nothing.
#include "app/DemoApp.h"
#include "app/RunDemo.h"
#include "ds/Music.h"
#include "fx/CIntroFX.h"
#include "kit/audio/PulledClock.h"
#include "kit/gl/gl.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <list>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The effects that ran this frame, read as the tests read them.
struct DemoAppProbe {
    static std::list<ds::CEffect*> activeEffects(DemoApp& app) { return app.mEffectList->getActiveEffects(); }
};

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 44100;
// Measured hall frames per run, half of each kind.
constexpr int kFrames = 200;

double cpuMs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// True when the intro effect is the one effect on.
bool introAlone(kit::app::App& app) {
    const std::list<ds::CEffect*> active = DemoAppProbe::activeEffects(static_cast<DemoApp&>(app));
    return active.size() == 1 && dynamic_cast<CIntroFX*>(active.front()) != nullptr;
}

// Enables or disables a recording perf started disabled (perf record -D -1 --control fifo:...).
void perfControl(const char* command) {
    const char* fifo = std::getenv("BENCH_PERF_CONTROL");
    if (fifo == nullptr || *fifo == '\0')
        return;
    if (FILE* control = std::fopen(fifo, "w")) {
        std::fprintf(control, "%s\n", command);
        std::fclose(control);
    }
}

// Per frame: wall time, the main thread's CPU time and all threads' CPU time (llvmpipe's included).
struct FrameFigures {
    std::vector<double> wall[2], mainCpu[2], allCpu[2]; // [1]: frames that redraw the cube map
    bool introAlone = true;
};

// Runs the demo for `frames` frames of the main part after `warmUp` more, timing each frame from the end
// of the one before to the moment llvmpipe has finished it.
FrameFigures runMainPart(int width, int height, int frames, int warmUp) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    kit::audio::PulledClock clock(kRate);
    FrameFigures figures;
    int hallFrames = 0;
    Clock::time_point start;
    double mainStart = 0.0, allStart = 0.0;
    kit::app::LaunchHooks hooks;
    hooks.afterFrame = [&](kit::app::App& app) {
        glFinish();
        const Clock::time_point end = Clock::now();
        const double mainEnd = cpuMs(CLOCK_THREAD_CPUTIME_ID), allEnd = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        const int order = ds::getOrder();
        if (order >= 5) {
            // The hall's first update draws the cube map, then every other one.
            const bool cube = hallFrames % 2 == 0;
            if (hallFrames >= warmUp) {
                figures.introAlone = figures.introAlone && introAlone(app);
                figures.wall[cube].push_back(std::chrono::duration<double, std::milli>(end - start).count());
                figures.mainCpu[cube].push_back(mainEnd - mainStart);
                figures.allCpu[cube].push_back(allEnd - allStart);
            }
            if (++hallFrames == warmUp)
                perfControl("enable");
            if (hallFrames >= warmUp + frames) {
                perfControl("disable");
                app.quit();
            }
        }
        // A second is at most nine rows: from order 3 row 48 on, no pull can step over order 4 row 15.
        const bool nearTheSwitch = order > 3 || (order == 3 && ds::getRow() >= 48);
        clock.pull(nearTheSwitch ? kRate / 60 : kRate);
        start = Clock::now();
        mainStart = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        allStart = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    };
    const int code = runDemo(
        [=](kit::app::Settings* s) {
            s->setWindowSize(width, height);
            s->disableFrameRate();
        },
        hooks);
    if (code != 0)
        std::fprintf(stderr, "the demo ended with %d\n", code);
    if (!figures.introAlone)
        std::fprintf(stderr, "bench_intro: a measured frame ran another effect than the intro effect, or none\n");
    return figures;
}

// With `fastPaths` false, kit draws the scene copy and the whole blur quad as before it had its fast paths.
int frames(int width, int height, bool fastPaths) {
    kit::gl::setFastPaths(fastPaths);
    const FrameFigures f = runMainPart(width, height, kFrames, 20);
    std::printf("%4d x %-4d  threads %-2s %-5s frame %6.1f ms with the cube map, %6.1f without;  CPU main thread "
                "%5.1f / %5.1f, all threads %6.1f / %6.1f ms\n",
                width, height, std::getenv("LP_NUM_THREADS") ? std::getenv("LP_NUM_THREADS") : "-",
                fastPaths ? "fast" : "plain", median(f.wall[1]), median(f.wall[0]), median(f.mainCpu[1]),
                median(f.mainCpu[0]), median(f.allCpu[1]), median(f.allCpu[0]));
    return f.introAlone ? 0 : 1;
}

int cpu(int count) {
    const FrameFigures f = runMainPart(1280, 720, count, 20);
    std::printf("1280 x 720, %d frames: main thread CPU per frame %.2f ms with the cube map, %.2f ms without\n", count,
                median(f.mainCpu[1]), median(f.mainCpu[0]));
    return f.introAlone ? 0 : 1;
}

// Six 1024 x 1024 faces cleared (a redraw), then the bind that rebuilds the ten levels below.
int mipmaps() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr)
        return 1;
    std::vector<double> redraw, rebuild;
    {
        namespace gl = kit::gl;
        gl::setupContext();
        auto cube = gl::FboCubeMap::create(1024, 1024);
        gl::viewport(0, 0, 1024, 1024);
        for (int i = 0; i < 60; ++i) {
            const Clock::time_point t0 = Clock::now();
            for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face) {
                cube->bindFramebufferFace(face);
                gl::clear(kit::ColorA(static_cast<float>(i) / 60.0f, 0.5f, 0.25f, 1.0f));
            }
            gl::Fbo::unbindFramebuffer();
            glFinish();
            const Clock::time_point t1 = Clock::now();
            cube->bindTexture(0);
            glFinish();
            const Clock::time_point t2 = Clock::now();
            cube->unbindTexture(0);
            if (i >= 10) {
                redraw.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                rebuild.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
            }
        }
        cube.reset();
        gl::releaseContext();
    }
    std::printf("cube map 6 x 1024 x 1024, threads %s: clearing the faces %.2f ms, rebuilding the mip levels "
                "%.2f ms per redraw\n",
                std::getenv("LP_NUM_THREADS") ? std::getenv("LP_NUM_THREADS") : "-", median(redraw), median(rebuild));
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

// Runs this program again with the arguments given and LP_NUM_THREADS set.
void child(const char* self, int threads, const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(self)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::printf("  (%s with %d threads failed)\n", args.front().c_str(), threads);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "frames" && argc > 3)
        return frames(std::atoi(argv[2]), std::atoi(argv[3]), !(argc > 4 && std::string(argv[4]) == "plain"));
    if (mode == "cpu")
        return cpu(argc > 2 ? std::atoi(argv[2]) : 600);
    if (mode == "mipmaps")
        return mipmaps();
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("One frame of the main part, the intro effect alone, median over %d frames of each kind, kit's fast "
                "paths off (plain) and on (fast) in turn (load average %.1f):\n",
                kFrames / 2, load[0]);
    std::fflush(stdout);
    for (int threads : {8, 2}) {
        for (const char* height : {"720", "1080"}) {
            const char* width = std::string(height) == "720" ? "1280" : "1920";
            child(argv[0], threads, {"frames", width, height, "plain"});
            child(argv[0], threads, {"frames", width, height, "fast"});
        }
    }
    for (int threads : {8, 2})
        child(argv[0], threads, {"mipmaps"});
    return 0;
}
