// Measures the logo effect on llvmpipe at 1280 x 720 (SDL's offscreen driver):
// 1. CLogoFX::update alone on the main thread: wall and CPU time per call, and how much of it the two
//    noise uploads and the four sprite uploads take;
// 2. whole frames of the running demo in order 1 with the mesh, the logo and the title in view (the music
//    pulled there, frames as fast as they come, glFinish before the present so that each frame includes
//    its rasterisation): median and spread over 200 frames, split into update, draw submission, waiting
//    for llvmpipe's threads and present; and, from CPU-time samples of the main thread, how much of its
//    time is the demo's and kit's own code rather than the driver's. Prints the figures; checks nothing.
#include "app/RunDemo.h"
#include "ds/Music.h"
#include "ds/SharedData.h"
#include "fx/CLogoFX.h"
#include "kit/app/App.h"
#include "kit/audio/Audio.h"
#include "kit/audio/PulledOutput.h"

#include <dlfcn.h>
#include <epoxy/gl.h>
#include <fcntl.h>
#include <linux/perf_event.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <ucontext.h>
#include <vector>

// The effect with the members the upload figures need and the fading values (outside the anonymous namespace: the
// effect's friend is the global LogoProbe).
class LogoProbe : public CLogoFX {
public:
    using CLogoFX::getStatics;
    using CLogoFX::setStatics;

    void uploadsOnly() {
        mNoiseTexA->update(mNoiseBuffer, GL_RGBA, GL_UNSIGNED_BYTE, 0, 256, 256, glm::ivec2(0, 0));
        mNoiseTexB->update(mNoiseBuffer, GL_RGBA, GL_UNSIGNED_BYTE, 0, 256, 256, glm::ivec2(0, 0));
        for (const kit::gl::BatchRef& batch : {mParticleBatch1, mParticleBatch2}) {
            batch->getVboMesh()->bufferAttrib(kit::geom::POSITION, mPositions1);
            batch->getVboMesh()->bufferAttrib(kit::geom::COLOR, mColors);
        }
    }
};

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kWarmUp = 20, kMeasured = 200;

double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double clockMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

struct Spread {
    double median, p10, p90;
};

Spread spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))]; };
    return {at(0.5), at(0.1), at(0.9)};
}

class UpdateApp : public kit::app::App {
public:
    void setup() override {
        initSharedData();
        mEffect.init();
    }
    void draw() override {
        ds::gOrder = 0;
        ds::gDeltaTime = 1.0 / 60.0;
        std::vector<double> wall, cpu, uploads;
        for (int i = 0; i < kWarmUp + kMeasured; ++i) {
            const double w0 = nowMs(), c0 = clockMs(CLOCK_THREAD_CPUTIME_ID);
            mEffect.update();
            glFinish();
            const double w1 = nowMs(), c1 = clockMs(CLOCK_THREAD_CPUTIME_ID);
            mEffect.uploadsOnly();
            glFinish();
            const double w2 = nowMs();
            if (i >= kWarmUp) {
                wall.push_back(w1 - w0);
                cpu.push_back(c1 - c0);
                uploads.push_back(w2 - w1);
            }
        }
        const Spread w = spread(wall), c = spread(cpu), u = spread(uploads);
        std::printf("CLogoFX::update, %d calls at %d x %d:\n", kMeasured, kWidth, kHeight);
        std::printf("  wall   median %6.3f ms  (p10 %6.3f, p90 %6.3f)\n", w.median, w.p10, w.p90);
        std::printf("  cpu    median %6.3f ms  (p10 %6.3f, p90 %6.3f)  main thread\n", c.median, c.p10, c.p90);
        std::printf("  of which the 2 texture and 4 buffer uploads  median %6.3f ms\n", u.median);
        mEffect.release();
        quit();
    }

private:
    LogoProbe mEffect;
};

// CPU-time samples of the main thread: a task-clock counter that signals every 250 microseconds of the
// thread's CPU time; the handler keeps the interrupted instruction's address and re-arms the counter.
std::vector<void*> gSamples;
std::atomic<size_t> gSampleCount{0};
int gCounter = -1;

void onSample(int, siginfo_t*, void* context) {
    const size_t i = gSampleCount.fetch_add(1);
    if (i < gSamples.size()) {
        gSamples[i] = reinterpret_cast<void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
    }
    ioctl(gCounter, PERF_EVENT_IOC_REFRESH, 1);
}

bool startSampling() {
    gSamples.assign(1 << 18, nullptr);
    perf_event_attr attr{};
    attr.size = sizeof(attr);
    attr.type = PERF_TYPE_SOFTWARE;
    attr.config = PERF_COUNT_SW_TASK_CLOCK;
    attr.sample_period = 250000; // nanoseconds of CPU time
    attr.disabled = 1;
    attr.exclude_kernel = 1;
    gCounter = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    if (gCounter < 0) {
        return false;
    }
    struct sigaction action {};
    action.sa_sigaction = onSample;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigaction(SIGIO, &action, nullptr);
    f_owner_ex owner{F_OWNER_TID, static_cast<pid_t>(syscall(SYS_gettid))};
    fcntl(gCounter, F_SETOWN_EX, &owner);
    fcntl(gCounter, F_SETSIG, SIGIO);
    fcntl(gCounter, F_SETFL, fcntl(gCounter, F_GETFL) | O_ASYNC);
    ioctl(gCounter, PERF_EVENT_IOC_REFRESH, 1);
    return true;
}

void stopSampling() {
    if (gCounter >= 0) {
        ioctl(gCounter, PERF_EVENT_IOC_DISABLE, 0);
        close(gCounter);
        gCounter = -1;
    }
}

// Shares of the samples by where their address lies: this program (the demo and kit, linked in), the C
// and C++ libraries, the OpenGL driver (Mesa's libraries, LLVM and the code it generated), the rest. Run
// while the window is still open: the driver's libraries are unloaded with it.
std::string shares() {
    const size_t n = std::min(gSampleCount.load(), gSamples.size());
    if (n == 0) {
        return "  main thread CPU samples: none (perf_event_open unavailable)\n";
    }
    std::map<std::string, size_t> byGroup;
    Dl_info self{};
    dladdr(reinterpret_cast<void*>(&shares), &self);
    for (size_t i = 0; i < n; ++i) {
        Dl_info info{};
        const bool known = dladdr(gSamples[i], &info) != 0 && info.dli_fname != nullptr;
        const std::string file = known ? info.dli_fname : "";
        std::string group = "other libraries";
        if (!known) {
            group = "OpenGL driver: code generated by llvmpipe";
        } else if (self.dli_fname != nullptr && file == self.dli_fname) {
            group = "the demo and kit (this program)";
        } else if (file.find("libc.so") != std::string::npos || file.find("libm.so") != std::string::npos ||
                   file.find("libstdc++") != std::string::npos || file.find("ld-linux") != std::string::npos) {
            group = "C and C++ libraries (copies, allocation, locks)";
        } else if (file.find("dri") != std::string::npos || file.find("gallium") != std::string::npos ||
                   file.find("LLVM") != std::string::npos || file.find("libGL") != std::string::npos ||
                   file.find("glapi") != std::string::npos || file.find("EGL") != std::string::npos) {
            group = "OpenGL driver: Mesa and LLVM libraries";
        } else if (file.find("SDL") != std::string::npos || file.find("epoxy") != std::string::npos) {
            group = "SDL2 and libepoxy";
        }
        ++byGroup[group];
    }
    char line[160];
    std::snprintf(line, sizeof line, "  main thread CPU samples: %zu, one per 250 us of its CPU time\n", n);
    std::string text = line;
    for (const auto& [group, count] : byGroup) {
        std::snprintf(line, sizeof line, "    %5.1f %%  %s\n",
                      100.0 * static_cast<double>(count) / static_cast<double>(n), group.c_str());
        text += line;
    }
    return text;
}

void pullToOrder(kit::audio::PulledOutput& output, int order) {
    std::vector<float> buffer(2 * 256);
    while (ds::positionOrder(kit::audio::channelGetPosition(ds::gMusic, kit::audio::POS_MUSIC_ORDER)) < order) {
        output.pull(buffer.data(), 256);
    }
}

void measureFrames() {
    kit::audio::PulledOutput* output = nullptr;
    kit::audio::setOutputFactory([&output] {
        auto made = std::make_unique<kit::audio::PulledOutput>();
        output = made.get();
        return made;
    });
    int frame = 0;
    double frameStart = 0, updated = 0, submitted = 0, finished = 0, cpuStart = 0, processStart = 0;
    std::vector<double> whole, update, submit, wait, present, cpu, workers;
    std::string sampleShares;
    kit::app::LaunchHooks hooks;
    hooks.beforeDraw = [&](kit::app::App&) {
        updated = nowMs();
        // Order 1 with everything in view: the mesh in front of the plane, logo and title half faded.
        auto s = LogoProbe::getStatics();
        s.meshZ = -6.0f;
        s.logoAlpha = 0.5f;
        s.titleAlpha = 0.8f;
        LogoProbe::setStatics(s);
    };
    hooks.afterDraw = [&](kit::app::App&) {
        submitted = nowMs();
        glFinish();
        finished = nowMs();
    };
    hooks.afterFrame = [&](kit::app::App& app) {
        const double end = nowMs(), cpuEnd = clockMs(CLOCK_THREAD_CPUTIME_ID),
                     processEnd = clockMs(CLOCK_PROCESS_CPUTIME_ID);
        // Frames after the warm-up are timed; as many again after them are sampled, apart, since the
        // sampling costs time of its own.
        if (frame == 0) {
            pullToOrder(*output, 1);
        } else if (frame > kWarmUp && frame <= kWarmUp + kMeasured) {
            whole.push_back(end - frameStart);
            update.push_back(updated - frameStart);
            submit.push_back(submitted - updated);
            wait.push_back(finished - submitted);
            present.push_back(end - finished);
            cpu.push_back(cpuEnd - cpuStart);
            workers.push_back((processEnd - processStart) - (cpuEnd - cpuStart));
        }
        if (frame == kWarmUp + kMeasured) {
            startSampling();
        }
        if (++frame > kWarmUp + 2 * kMeasured) {
            stopSampling();
            sampleShares = shares();
            app.quit();
        }
        frameStart = nowMs();
        cpuStart = clockMs(CLOCK_THREAD_CPUTIME_ID);
        processStart = clockMs(CLOCK_PROCESS_CPUTIME_ID);
    };
    runDemo(
        [](kit::app::Settings* settings) {
            settings->setWindowSize(kWidth, kHeight);
            settings->disableFrameRate();
        },
        hooks);
    kit::audio::setOutputFactory(nullptr);

    const Spread w = spread(whole);
    std::printf("Whole frames of the opening part, order %d, %d x %d, %d frames (LP_NUM_THREADS=%s):\n", 1, kWidth,
                kHeight, kMeasured, std::getenv("LP_NUM_THREADS") ? std::getenv("LP_NUM_THREADS") : "default");
    std::printf("  frame        median %6.3f ms  (p10 %6.3f, p90 %6.3f)\n", w.median, w.p10, w.p90);
    std::printf("  update       median %6.3f ms  (clock, sync, CLogoFX::update)\n", spread(update).median);
    std::printf("  draw         median %6.3f ms  (CLogoFX::draw and the overlay, submitted)\n", spread(submit).median);
    std::printf("  glFinish     median %6.3f ms  (waiting for llvmpipe's threads)\n", spread(wait).median);
    std::printf("  present      median %6.3f ms\n", spread(present).median);
    std::printf("  main thread CPU median %6.3f ms, other threads' CPU median %6.3f ms per frame\n", spread(cpu).median,
                spread(workers).median);
    std::printf("%s", sampleShares.c_str());
}

} // namespace

int main() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The demo reads data/ under the working directory: run this from the source folder.
    kit::app::launch([] { return new UpdateApp(); },
                     [](kit::app::Settings* settings) {
                         settings->setWindowSize(kWidth, kHeight);
                         settings->disableFrameRate();
                     },
                     "logo bench");
    measureFrames();
    return 0;
}
