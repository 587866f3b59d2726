// Start-up of the real demo: from the moment the settings are handed over (the dialog's Start!) to the
// first presented frame, at 1280 x 720 on llvmpipe, with LP_NUM_THREADS 8 and 2, the median of several
// runs, each in a process of its own (Mesa reads the thread count when it loads), with Mesa's shader cache
// filled by an earlier start (as when a viewer starts the demo again) and with it off (the very first
// start on a machine, when llvmpipe compiles every shader the first frame draws with).
//   bench_startup               every configuration, medians per step, without and with setup's warm-up
//   bench_startup once [cold]   one start-up; prints the figures of each step in milliseconds on one line
//   bench_startup hall [cold]   one run into the hall part; prints the slowest opening frame, the first hall
//                               frame, the median of the next 30 and of those among them that redraw the cube
//                               map, and the main thread's CPU time in the first hall frame and the median
//                               of the next 30, in milliseconds on one line
// ("cold": setup without its warm-up, as before it had one)
// Without setup's warm-up, the first hall frame draws with programs and states that the opening part never
// used, so llvmpipe compiles their shader variants then: with an empty cache that frame stops the picture.
// Where the time goes is read off the real code: the linker's --wrap (see CMakeLists.txt) puts a stopwatch
// around the calls that setup makes (the shared data, the music, each effect's add and init) and around
// the kinds of objects they build (framebuffers, images, programs, batches); the frame's parts come from
// the shell's hooks. A wrapper that was never called fails the run, naming it. Sound goes to SDL's dummy
// driver. It prints figures and checks nothing else.
#include "app/RunDemo.h"
#include "ds/CEffectList.h"
#include "ds/Music.h"
#include "fx/CIntroFX.h"
#include "fx/CLogoFX.h"
#include "kit/audio/PulledClock.h"
#include "kit/gl/gl.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Steps in the order they happen, then the kinds of objects built within them.
enum Figure {
    kWindow,      // window, context and kit's context setup, up to setup's first call
    kSharedData,  // initSharedData
    kMusic,       // ds::musicInit: audio device, module load, timer, playback start
    kIntroInit,   // the intro effect's add, which runs its init
    kLogoInit,    // the logo effect's add, which runs its init
    kWarmUp,      // the warm-up: every pass of the frames drawn once off-screen
    kFirstUpdate, // the rest of setup and the first frame's update
    kFirstDraw,   // the first frame's draw
    kPresent,     // the swap, until llvmpipe has finished the frame
    kTotal,       // settings handed over to the first presented frame
    kCubeMapFbo,  // within the intro's init: the cube-map framebuffer
    kFbos,        // within the intro's init: the other framebuffers
    kImages,      // within the intro's init: image files decoded and made textures
    kPrograms,    // within the intro's init: programs built
    kMeshes,      // within the intro's init: OBJ files read and batches made
    kFigureCount
};
const char* const kNames[kFigureCount] = {"window and context",
                                          "shared data",
                                          "music start",
                                          "intro init",
                                          "logo init",
                                          "warm-up",
                                          "first update",
                                          "first draw",
                                          "present",
                                          "total",
                                          "  intro: cube-map fbo",
                                          "  intro: other fbos",
                                          "  intro: images",
                                          "  intro: programs",
                                          "  intro: meshes"};

double sFigures[kFigureCount] = {};
Figure sStep = kWindow;
Clock::time_point sStart, sStepStart;

// CPU time of the calling thread (the main thread, where llvmpipe compiles): unlike wall time, hardly
// stretched by other work on the machine.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Ends the step running now and starts the next one.
void nextStep(Figure step) {
    sFigures[sStep] += msSince(sStepStart);
    sStep = step;
    sStepStart = Clock::now();
}

// Adds the time of one object's creation to its kind, while the intro's init runs.
class Stopwatch {
public:
    explicit Stopwatch(Figure kind) : mKind(kind), mStart(Clock::now()) {}
    ~Stopwatch() {
        if (sStep == kIntroInit) {
            sFigures[mKind] += msSince(mStart);
        }
    }

private:
    Figure mKind;
    Clock::time_point mStart;
};

// Calls of each wrapped function in this run. A wrapper that is never called means that its symbol no
// longer names what setup calls (a changed signature, an inlined call): the run then fails, naming it,
// rather than print a table with a step silently missing.
struct Wrapped {
    const char* name;
    int calls;
};
Wrapped sWrapped[] = {{"initSharedData", 0},
                      {"ds::musicInit", 0},
                      {"ds::CEffectList::add", 0},
                      {"warmUp", 0},
                      {"FboCubeMap::create", 0},
                      {"Fbo::create", 0},
                      {"loadImage", 0},
                      {"Texture2d::create", 0},
                      {"GlslProg::create", 0},
                      {"ObjLoader::ObjLoader", 0},
                      {"Batch::create", 0}};
enum WrappedIndex {
    kWrapSharedData,
    kWrapMusicInit,
    kWrapAdd,
    kWrapWarmUp,
    kWrapCubeMapFbo,
    kWrapFbo,
    kWrapLoadImage,
    kWrapTexture,
    kWrapProgram,
    kWrapObjLoader,
    kWrapBatch
};

// Names every wrapper that was never called; false if there was one.
bool everyWrapperCalled() {
    bool all = true;
    for (const Wrapped& w : sWrapped) {
        if (w.calls == 0) {
            std::fprintf(stderr,
                         "bench_startup: %s was never called through its wrapper: the mangled name in "
                         "bench/startup/CMakeLists.txt no longer matches the function setup calls\n",
                         w.name);
            all = false;
        }
    }
    return all;
}

} // namespace

// The wrapped calls. Each wrapper is given the linker's name __wrap_<symbol> and reaches the function itself
// as __real_<symbol> (asm labels keep the C++ types and linkage); the linker sends every call from another
// object file to the wrapper. The symbols are listed in CMakeLists.txt.
#define DEMO_WRAP(symbol) __asm__("__wrap_" #symbol)
#define DEMO_REAL(symbol) __asm__("__real_" #symbol)

bool realInitSharedData() DEMO_REAL(_Z14initSharedDatav);
bool wrapInitSharedData() DEMO_WRAP(_Z14initSharedDatav);
bool wrapInitSharedData() {
    ++sWrapped[kWrapSharedData].calls;
    nextStep(kSharedData);
    const bool done = realInitSharedData();
    nextStep(kFirstUpdate);
    return done;
}

bool realMusicInit(const void* module, uint32_t length) DEMO_REAL(_ZN2ds9musicInitEPKvj);
bool wrapMusicInit(const void* module, uint32_t length) DEMO_WRAP(_ZN2ds9musicInitEPKvj);
bool wrapMusicInit(const void* module, uint32_t length) {
    ++sWrapped[kWrapMusicInit].calls;
    nextStep(kMusic);
    const bool done = realMusicInit(module, length);
    nextStep(kFirstUpdate);
    return done;
}

// The intro effect is added first, the logo effect second.
void realAdd(ds::CEffectList* list, ds::CEffect* effect) DEMO_REAL(_ZN2ds11CEffectList3addEPNS_7CEffectE);
void wrapAdd(ds::CEffectList* list, ds::CEffect* effect) DEMO_WRAP(_ZN2ds11CEffectList3addEPNS_7CEffectE);
void wrapAdd(ds::CEffectList* list, ds::CEffect* effect) {
    ++sWrapped[kWrapAdd].calls;
    nextStep(dynamic_cast<CIntroFX*>(effect) != nullptr ? kIntroInit : kLogoInit);
    realAdd(list, effect);
    nextStep(kFirstUpdate);
}

void realWarmUp(CIntroFX& intro, CLogoFX& logo, const std::function<void()>& compose)
    DEMO_REAL(_Z6warmUpR8CIntroFXR7CLogoFXRKSt8functionIFvvEE);
void wrapWarmUp(CIntroFX& intro, CLogoFX& logo, const std::function<void()>& compose)
    DEMO_WRAP(_Z6warmUpR8CIntroFXR7CLogoFXRKSt8functionIFvvEE);
void wrapWarmUp(CIntroFX& intro, CLogoFX& logo, const std::function<void()>& compose) {
    ++sWrapped[kWrapWarmUp].calls;
    nextStep(kWarmUp);
    realWarmUp(intro, logo, compose);
    nextStep(kFirstUpdate);
}

// Object creations, timed by kind while the intro's init runs.
#define DEMO_STOPWATCH(symbol, index, Result, params, args, kind)                                                      \
    Result real_##index params DEMO_REAL(symbol);                                                                      \
    Result wrap_##index params DEMO_WRAP(symbol);                                                                      \
    Result wrap_##index params {                                                                                       \
        ++sWrapped[index].calls;                                                                                       \
        Stopwatch stopwatch(kind);                                                                                     \
        return real_##index args;                                                                                      \
    }

using AttribMapping = kit::gl::Batch::AttributeMapping;
DEMO_STOPWATCH(_ZN3kit2gl10FboCubeMap6createEiiRKNS1_6FormatE, kWrapCubeMapFbo, kit::gl::FboCubeMapRef,
               (int w, int h, const kit::gl::FboCubeMap::Format& f), (w, h, f), kCubeMapFbo)
DEMO_STOPWATCH(_ZN3kit2gl3Fbo6createEiiRKNS1_6FormatE, kWrapFbo, kit::gl::FboRef,
               (int w, int h, const kit::gl::Fbo::Format& f), (w, h, f), kFbos)
DEMO_STOPWATCH(_ZN3kit9loadImageERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE, kWrapLoadImage,
               kit::ImageSourceRef, (const std::string& path), (path), kImages)
DEMO_STOPWATCH(_ZN3kit2gl9Texture2d6createERKSt10shared_ptrINS_11ImageSourceEERKNS1_6FormatE, kWrapTexture,
               kit::gl::Texture2dRef, (const kit::ImageSourceRef& image, const kit::gl::Texture2d::Format& f),
               (image, f), kImages)
DEMO_STOPWATCH(_ZN3kit2gl8GlslProg6createERKNS1_6FormatE, kWrapProgram, kit::gl::GlslProgRef,
               (const kit::gl::GlslProg::Format& f), (f), kPrograms)
// The constructor, called as a function of the object it builds.
DEMO_STOPWATCH(_ZN3kit9ObjLoaderC1ERKSt10shared_ptrINS_10DataSourceEEbbb, kWrapObjLoader, void,
               (kit::ObjLoader * self, const kit::DataSourceRef& source, bool n, bool t, bool o),
               (self, source, n, t, o), kMeshes)
DEMO_STOPWATCH(
    _ZN3kit2gl5Batch6createERKNS_4geom6SourceERKSt10shared_ptrINS0_8GlslProgEERKSt3mapINS2_6AttribENSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESt4lessISC_ESaISt4pairIKSC_SI_EEE,
    kWrapBatch, kit::gl::BatchRef, (const kit::geom::Source& s, const kit::gl::GlslProgRef& p, const AttribMapping& m),
    (s, p, m), kMeshes)

namespace {

// One start-up, with or without the warm-up; prints every figure on one line.
int once(bool warmUp) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    kit::app::LaunchHooks hooks;
    hooks.beforeDraw = [](kit::app::App&) { nextStep(kFirstDraw); };
    hooks.afterDraw = [](kit::app::App&) { nextStep(kPresent); };
    hooks.afterFrame = [](kit::app::App& app) {
        glFinish();
        nextStep(kTotal);
        sFigures[kTotal] = msSince(sStart);
        app.quit();
    };
    const int code = runDemo(
        [](kit::app::Settings* settings) {
            settings->setWindowSize(1280, 720);
            settings->setAlwaysOnTop(true);
            settings->disableFrameRate();
            sStart = sStepStart = Clock::now();
        },
        hooks, warmUp);
    if (code != 0) {
        return code;
    }
    if (!warmUp) {
        ++sWrapped[kWrapWarmUp].calls; // not called, on purpose
    }
    if (!everyWrapperCalled()) {
        return 3;
    }
    for (double figure : sFigures) {
        std::printf("%.2f ", figure);
    }
    std::printf("\n");
    return 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// One run through the opening part into the hall: the music is pulled a quarter of a second per frame up to
// order 4, then a 60th, so that the frames around the switch come as they would at 60 frames per second.
// Each frame is timed from the end of the one before to the end of its rasterisation.
int hall(bool warmUp) {
    constexpr int kRate = 44100, kHallFrames = 30;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    kit::audio::PulledClock clock(kRate);
    double slowestOpening = 0.0;
    std::vector<double> hallFrames, hallCpu;
    Clock::time_point frameStart = Clock::now();
    double cpuStart = threadCpuMs();
    kit::app::LaunchHooks hooks;
    hooks.afterFrame = [&](kit::app::App& app) {
        glFinish();
        const double ms = msSince(frameStart), cpu = threadCpuMs() - cpuStart;
        const int order = ds::getOrder();
        if (app.getElapsedFrames() > 1 && order < 5) {
            slowestOpening = std::max(slowestOpening, ms);
        } else if (order >= 5) {
            hallFrames.push_back(ms);
            hallCpu.push_back(cpu);
        }
        if (hallFrames.size() > kHallFrames) {
            app.quit();
        }
        clock.pull(order < 4 ? kRate / 4 : kRate / 60);
        frameStart = Clock::now();
        cpuStart = threadCpuMs();
    };
    const int code = runDemo(
        [](kit::app::Settings* settings) {
            settings->setWindowSize(1280, 720);
            settings->disableFrameRate();
        },
        hooks, warmUp);
    if (code != 0 || hallFrames.size() <= kHallFrames) {
        return code != 0 ? code : 1;
    }
    // The first hall frame redraws the cube map, as do the third, the fifth and so on.
    std::vector<double> cubeFrames;
    for (size_t i = 2; i < hallFrames.size(); i += 2) {
        cubeFrames.push_back(hallFrames[i]);
    }
    std::printf("%.2f %.2f %.2f %.2f %.2f %.2f\n", slowestOpening, hallFrames[0],
                median(std::vector<double>(hallFrames.begin() + 1, hallFrames.end())), median(cubeFrames), hallCpu[0],
                median(std::vector<double>(hallCpu.begin() + 1, hallCpu.end())));
    return 0;
}

// Runs `runs` children of `mode` ("once" or "hall", then "cold" for no warm-up) with LP_NUM_THREADS set,
// Mesa's shader cache on (filled by an untimed run first) or off; each child prints `count` figures; the
// figures of each run, by figure. A failed run makes the whole benchmark fail.
bool sFailed = false;
std::vector<std::vector<double>> runs(const std::string& self, const std::string& mode, int count, int threads,
                                      bool shaderCache, int runs) {
    std::vector<std::vector<double>> figures(static_cast<size_t>(count));
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
    setenv("MESA_SHADER_CACHE_DISABLE", shaderCache ? "false" : "true", 1);
    for (int run = shaderCache ? -1 : 0; run < runs; ++run) {
        FILE* child = popen(("'" + self + "' " + mode).c_str(), "r");
        double value = 0.0;
        for (int i = 0; child != nullptr && i < count && std::fscanf(child, "%lf", &value) == 1; ++i) {
            if (run >= 0) {
                figures[static_cast<size_t>(i)].push_back(value);
            }
        }
        if (child == nullptr || pclose(child) != 0) {
            std::fprintf(stderr, "bench_startup: a %s run failed\n", mode.c_str());
            sFailed = true;
        }
    }
    return figures;
}

struct Column {
    bool warmUp, shaderCache;
    int threads;
};
// Without and with the warm-up, side by side, as a viewer starts the demo again (shaders compiled on an
// earlier start and cached) and as at the very first start on a machine.
const Column kColumns[] = {{false, true, 8},  {true, true, 8},  {false, true, 2},  {true, true, 2},
                           {false, false, 8}, {true, false, 8}, {false, false, 2}, {true, false, 2}};

void printHeader(const char* first) {
    std::printf("%-24s %21s %21s %21s %21s\n", first, "cache filled, 8 thr", "cache filled, 2 thr", "no cache, 8 thr",
                "no cache, 2 thr");
    std::printf("%-24s", "");
    for (int i = 0; i < 4; ++i) {
        std::printf(" %10s %10s", "before", "warm-up");
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool warmUp = !(argc > 2 && std::string(argv[2]) == "cold");
    if (mode == "once") {
        return once(warmUp);
    }
    if (mode == "hall") {
        return hall(warmUp);
    }
    constexpr int kRuns = 7, kHallRuns = 3, kHallFigures = 6;
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        return 1;
    }
    std::vector<std::vector<double>> once[8], hall[8];
    for (size_t c = 0; c < 8; ++c) {
        const Column& column = kColumns[c];
        once[c] =
            runs(self, column.warmUp ? "once" : "once cold", kFigureCount, column.threads, column.shaderCache, kRuns);
        hall[c] = runs(self, column.warmUp ? "hall" : "hall cold", kHallFigures, column.threads, column.shaderCache,
                       kHallRuns);
    }
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("Start-up at 1280 x 720, settings handed over to the first presented frame; median of %d runs, ms "
                "(load average %.1f); before: setup without the warm-up\n",
                kRuns, load[0]);
    printHeader("");
    for (int i = 0; i < kFigureCount; ++i) {
        std::printf("%-24s", kNames[i]);
        for (const auto& column : once) {
            std::printf(" %10.1f", median(column[static_cast<size_t>(i)]));
        }
        std::printf("\n");
    }
    std::printf("\nInto the hall part at 1280 x 720, the music clock at 60 frames per second from order 4; median of "
                "%d runs, ms\n",
                kHallRuns);
    printHeader("");
    const char* const hallNames[kHallFigures] = {"slowest opening frame", "first hall frame",
                                                 "hall frames after it",  "  those with the cube map",
                                                 "first hall frame, CPU", "  frames after it, CPU"};
    for (size_t i = 0; i < kHallFigures; ++i) {
        std::printf("%-24s", hallNames[i]);
        for (const auto& column : hall) {
            std::printf(" %10.1f", median(column[i]));
        }
        std::printf("\n");
    }
    return sFailed ? 1 : 0;
}
