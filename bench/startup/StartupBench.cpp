// Start-up of the real demo: from the moment the settings are handed over (the dialog's Start!) to the
// first presented frame, at 1280 x 720 on llvmpipe, with LP_NUM_THREADS 8 and 2, the median of several
// runs, each in a process of its own (Mesa reads the thread count when it loads), with Mesa's shader cache
// filled by an earlier start (as when a viewer starts the demo again) and with it off (the very first
// start on a machine, when llvmpipe compiles every shader the first frame draws with).
//   bench_startup          every configuration, medians per step
//   bench_startup once     one start-up; prints the figures of each step in milliseconds on one line
//   bench_startup hall     one run into the hall part; prints the slowest opening frame, the first hall frame
//                          and the median of the next 30, in milliseconds on one line
// The first hall frame draws with programs and states that the opening part never used, so llvmpipe
// compiles their shader variants then: with an empty cache that frame stops the picture for a moment.
// Where the time goes is read off the real code: the linker's --wrap (see CMakeLists.txt) puts a stopwatch
// around the calls that setup makes (the shared data, the music, each effect's add and init) and around
// the kinds of objects they build (framebuffers, images, programs, batches); the frame's parts come from
// the shell's hooks. Sound goes to SDL's dummy driver. It prints figures and checks nothing.
#include "app/RunDemo.h"
#include "ds/CEffectList.h"
#include "ds/Music.h"
#include "fx/CIntroFX.h"
#include "kit/audio/PulledClock.h"
#include "kit/gl/gl.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
const char* const kNames[kFigureCount] = {
    "window and context",  "shared data",     "music start",       "intro init",     "logo init",
    "first update",        "first draw",      "present",           "total",          "  intro: cube-map fbo",
    "  intro: other fbos", "  intro: images", "  intro: programs", "  intro: meshes"};

double sFigures[kFigureCount] = {};
Figure sStep = kWindow;
Clock::time_point sStart, sStepStart;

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

} // namespace

// The wrapped calls. Each __real_ name is the function itself; the linker sends every call from another
// object file to the __wrap_ function of the same name.
#define DEMO_STOPWATCH(mangled, Result, params, args, kind)                                                            \
    extern "C" Result __real_##mangled params;                                                                         \
    extern "C" Result __wrap_##mangled params {                                                                        \
        Stopwatch stopwatch(kind);                                                                                     \
        return __real_##mangled args;                                                                                  \
    }

// initSharedData()
extern "C" bool __real__Z14initSharedDatav();
extern "C" bool __wrap__Z14initSharedDatav() {
    nextStep(kSharedData);
    const bool done = __real__Z14initSharedDatav();
    nextStep(kFirstUpdate);
    return done;
}

// ds::musicInit(const void*, uint32_t)
extern "C" bool __real__ZN2ds9musicInitEPKvj(const void* module, uint32_t length);
extern "C" bool __wrap__ZN2ds9musicInitEPKvj(const void* module, uint32_t length) {
    nextStep(kMusic);
    const bool done = __real__ZN2ds9musicInitEPKvj(module, length);
    nextStep(kFirstUpdate);
    return done;
}

// ds::CEffectList::add(ds::CEffect*): the intro effect is added first, the logo effect second.
extern "C" void __real__ZN2ds11CEffectList3addEPNS_7CEffectE(ds::CEffectList* list, ds::CEffect* effect);
extern "C" void __wrap__ZN2ds11CEffectList3addEPNS_7CEffectE(ds::CEffectList* list, ds::CEffect* effect) {
    nextStep(dynamic_cast<CIntroFX*>(effect) != nullptr ? kIntroInit : kLogoInit);
    __real__ZN2ds11CEffectList3addEPNS_7CEffectE(list, effect);
    nextStep(kFirstUpdate);
}

using AttribMapping = kit::gl::Batch::AttributeMapping;
// kit::gl::FboCubeMap::create(int, int, const Format&)
DEMO_STOPWATCH(_ZN3kit2gl10FboCubeMap6createEiiRKNS1_6FormatE, kit::gl::FboCubeMapRef,
               (int w, int h, const kit::gl::FboCubeMap::Format& f), (w, h, f), kCubeMapFbo)
// kit::gl::Fbo::create(int, int, const Format&)
DEMO_STOPWATCH(_ZN3kit2gl3Fbo6createEiiRKNS1_6FormatE, kit::gl::FboRef, (int w, int h, const kit::gl::Fbo::Format& f),
               (w, h, f), kFbos)
// kit::loadImage(const std::string&)
DEMO_STOPWATCH(_ZN3kit9loadImageERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE, kit::ImageSourceRef,
               (const std::string& path), (path), kImages)
// kit::gl::Texture2d::create(const ImageSourceRef&, const Format&)
DEMO_STOPWATCH(_ZN3kit2gl9Texture2d6createERKSt10shared_ptrINS_11ImageSourceEERKNS1_6FormatE, kit::gl::Texture2dRef,
               (const kit::ImageSourceRef& image, const kit::gl::Texture2d::Format& f), (image, f), kImages)
// kit::gl::GlslProg::create(const Format&)
DEMO_STOPWATCH(_ZN3kit2gl8GlslProg6createERKNS1_6FormatE, kit::gl::GlslProgRef, (const kit::gl::GlslProg::Format& f),
               (f), kPrograms)
// kit::ObjLoader::ObjLoader(const DataSourceRef&, bool, bool, bool)
DEMO_STOPWATCH(_ZN3kit9ObjLoaderC1ERKSt10shared_ptrINS_10DataSourceEEbbb, void,
               (kit::ObjLoader * self, const kit::DataSourceRef& source, bool n, bool t, bool o),
               (self, source, n, t, o), kMeshes)
// kit::gl::Batch::create(const geom::Source&, const GlslProgRef&, const AttributeMapping&)
DEMO_STOPWATCH(
    _ZN3kit2gl5Batch6createERKNS_4geom6SourceERKSt10shared_ptrINS0_8GlslProgEERKSt3mapINS2_6AttribENSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESt4lessISC_ESaISt4pairIKSC_SI_EEE,
    kit::gl::BatchRef, (const kit::geom::Source& s, const kit::gl::GlslProgRef& p, const AttribMapping& m), (s, p, m),
    kMeshes)

namespace {

// One start-up; prints every figure on one line.
int once() {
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
        hooks);
    if (code != 0) {
        return code;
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
int hall() {
    constexpr int kRate = 44100, kHallFrames = 30;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    kit::audio::PulledClock clock(kRate);
    double slowestOpening = 0.0;
    std::vector<double> hallFrames;
    Clock::time_point frameStart = Clock::now();
    kit::app::LaunchHooks hooks;
    hooks.afterFrame = [&](kit::app::App& app) {
        glFinish();
        const double ms = msSince(frameStart);
        const int order = ds::getOrder();
        if (app.getElapsedFrames() > 1 && order < 5) {
            slowestOpening = std::max(slowestOpening, ms);
        } else if (order >= 5) {
            hallFrames.push_back(ms);
        }
        if (hallFrames.size() > kHallFrames) {
            app.quit();
        }
        clock.pull(order < 4 ? kRate / 4 : kRate / 60);
        frameStart = Clock::now();
    };
    const int code = runDemo(
        [](kit::app::Settings* settings) {
            settings->setWindowSize(1280, 720);
            settings->disableFrameRate();
        },
        hooks);
    if (code != 0 || hallFrames.size() <= kHallFrames) {
        return code != 0 ? code : 1;
    }
    std::printf("%.2f %.2f %.2f\n", slowestOpening, hallFrames[0],
                median(std::vector<double>(hallFrames.begin() + 1, hallFrames.end())));
    return 0;
}

// Runs `runs` children of `mode` ("once" or "hall") with LP_NUM_THREADS set, Mesa's shader cache on (filled
// by an untimed run first) or off; each child prints `count` figures; the figures of each run, by figure.
std::vector<std::vector<double>> runs(const std::string& self, const char* mode, int count, int threads,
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
            std::fprintf(stderr, "bench_startup: a %s run failed\n", mode);
        }
    }
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "once") {
        return once();
    }
    if (argc > 1 && std::string(argv[1]) == "hall") {
        return hall();
    }
    constexpr int kRuns = 7;
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        return 1;
    }
    // As a viewer starts the demo again (shaders compiled on an earlier start and cached), and as at the
    // very first start on a machine.
    const std::vector<std::vector<double>> columns[] = {
        runs(self, "once", kFigureCount, 8, true, kRuns), runs(self, "once", kFigureCount, 2, true, kRuns),
        runs(self, "once", kFigureCount, 8, false, kRuns), runs(self, "once", kFigureCount, 2, false, kRuns)};
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("Start-up at 1280 x 720, settings handed over to the first presented frame; median of %d runs, ms "
                "(load average %.1f)\n%-22s %22s %22s\n%-22s %10s %10s %10s %10s\n",
                kRuns, load[0], "", "shader cache filled", "no shader cache", "", "8 threads", "2 threads", "8 threads",
                "2 threads");
    for (int i = 0; i < kFigureCount; ++i) {
        std::printf("%-22s", kNames[i]);
        for (const auto& column : columns) {
            std::printf(" %10.1f", median(column[i]));
        }
        std::printf("\n");
    }
    // Into the hall part, as at the very first showing on a machine and at the next.
    constexpr int kHallRuns = 3;
    const std::vector<std::vector<double>> hall[] = {runs(self, "hall", 3, 8, true, kHallRuns),
                                                     runs(self, "hall", 3, 8, false, kHallRuns)};
    std::printf("\nInto the hall part at 1280 x 720, 8 threads, the music clock at 60 frames per second; median of %d "
                "runs, ms\n%-30s %20s %16s\n",
                kHallRuns, "", "shader cache filled", "no shader cache");
    const char* const hallNames[] = {"slowest opening frame", "first hall frame", "hall frames after it"};
    for (int i = 0; i < 3; ++i) {
        std::printf("%-30s %20.1f %16.1f\n", hallNames[i], median(hall[0][static_cast<size_t>(i)]),
                    median(hall[1][static_cast<size_t>(i)]));
    }
    return 0;
}
