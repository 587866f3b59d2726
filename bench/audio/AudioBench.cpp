// Figures of the music player: how fast the module decodes, and how closely the reported
// position follows the rows being heard, through the pulled output (exact by construction) and
// through SDL's disk audio driver (real time, row starts found in the written file).
#include "kit/audio/Audio.h"
#include "kit/audio/MusicStream.h"
#include "kit/audio/PulledOutput.h"
#include "tests/modules/TestModules.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<uint8_t> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double cpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

void decodingCost(const std::vector<uint8_t>& module, const char* name) {
    auto stream = kit::audio::MusicStream::load(module.data(), module.size(), testmod::kRate);
    if (!stream) {
        std::printf("decoding: %s cannot be read\n", name);
        return;
    }
    std::vector<float> buffer(2 * 1024);
    const double start = cpuSeconds();
    while (!stream->hasEnded()) {
        stream->render(buffer.data(), 1024);
    }
    const double cpu = cpuSeconds() - start;
    const double audio = static_cast<double>(stream->framesRendered()) / testmod::kRate;
    std::printf("decoding %s: %.1f s of audio in %.3f s of CPU: %.0f s of audio per CPU second\n", name, audio, cpu,
                audio / cpu);
}

std::vector<uint8_t> syncModule() {
    return testmod::clickModule({16, 8, 16, 8}, 4, 125, 31, 48);
}

// Pulls one frame at a time and notes the frame at which each row is first reported.
void pulledSync() {
    const std::vector<uint8_t> module = syncModule();
    const std::vector<int64_t> onsets = testmod::clickOnsets(module);
    kit::audio::PulledOutput* output = nullptr;
    kit::audio::setOutputFactory([&] {
        auto o = std::make_unique<kit::audio::PulledOutput>();
        output = o.get();
        return o;
    });
    kit::audio::init(testmod::kRate);
    const auto music = kit::audio::musicLoad(module.data(), static_cast<uint32_t>(module.size()));
    kit::audio::channelPlay(music, true);
    uint64_t last = ~uint64_t(0);
    std::vector<int64_t> firstSeen;
    float frame[2];
    for (int64_t heard = 0; heard <= onsets.back(); ++heard) {
        output->pull(frame, 1); // frame `heard` is now being heard
        const uint64_t position = kit::audio::channelGetPosition(music, kit::audio::POS_MUSIC_ORDER);
        if (position != last) {
            firstSeen.push_back(heard);
            last = position;
        }
    }
    kit::audio::free();
    kit::audio::setOutputFactory(nullptr);
    int64_t worst = 0;
    for (size_t i = 0; i < std::min(onsets.size(), firstSeen.size()); ++i) {
        worst = std::max<int64_t>(worst, std::llabs(firstSeen[i] - onsets[i]));
    }
    std::printf("sync, pulled output: %zu rows, %zu reported, worst difference %lld samples\n", onsets.size(),
                firstSeen.size(), static_cast<long long>(worst));
}

// The disk driver's file, in a folder of its own that goes with it however diskSync returns.
class DiskFile {
public:
    DiskFile() {
        if (mkdtemp(mDir) != nullptr) {
            mPath = std::string(mDir) + "/played.raw";
        }
    }
    ~DiskFile() {
        if (!mPath.empty()) {
            std::remove(mPath.c_str());
            rmdir(mDir);
        }
    }
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;

    const char* path() const { return mPath.empty() ? nullptr : mPath.c_str(); }

private:
    char mDir[32] = "/tmp/torvik-audio-bench-XXXXXX";
    std::string mPath;
};

// Plays through SDL's disk driver in real time. The driver writes each block to the file and
// then waits one block's duration, so a sample is heard when its block appears in the file, plus
// its place in the block.
void diskSync() {
    const DiskFile file;
    const char* path = file.path();
    if (path == nullptr) {
        std::printf("sync, disk driver: cannot make a temporary folder\n");
        return;
    }
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path, 1);
    const std::vector<uint8_t> module = syncModule();
    kit::audio::setOutputFactory(nullptr);
    if (!kit::audio::init(testmod::kRate)) {
        std::printf("sync, disk driver: cannot open SDL's disk audio driver\n");
        return;
    }
    const auto music = kit::audio::musicLoad(module.data(), static_cast<uint32_t>(module.size()));
    struct Growth {
        Clock::time_point when;
        int64_t frames;
    };
    std::vector<Growth> growth;
    std::vector<Clock::time_point> rowSeen;
    uint64_t last = ~uint64_t(0);
    kit::audio::channelPlay(music, true);
    const auto start = Clock::now();
    int64_t fileFrames = 0;
    while (Clock::now() - start < std::chrono::seconds(8)) {
        struct stat st {};
        if (stat(path, &st) == 0 && st.st_size / 8 != fileFrames) {
            fileFrames = st.st_size / 8;
            growth.push_back({Clock::now(), fileFrames});
        }
        const uint64_t position = kit::audio::channelGetPosition(music, kit::audio::POS_MUSIC_ORDER);
        if (position != last) {
            rowSeen.push_back(Clock::now());
            last = position;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    kit::audio::stop();
    kit::audio::musicFree(music);
    kit::audio::free();

    // Row starts in what was written: the first sound after silence.
    const std::vector<uint8_t> bytes = readFile(path);
    std::vector<float> samples(bytes.size() / 4);
    std::copy_n(bytes.data(), samples.size() * 4, reinterpret_cast<uint8_t*>(samples.data()));
    std::vector<int64_t> onsets;
    bool silent = true;
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
        const bool sounding = std::fabs(samples[i]) > 1e-4f;
        if (sounding && silent) {
            onsets.push_back(static_cast<int64_t>(i / 2));
        }
        silent = !sounding;
    }
    const auto heardAt = [&](int64_t frame) {
        for (size_t k = 0; k < growth.size(); ++k) {
            if (growth[k].frames > frame) {
                const int64_t blockStart = k == 0 ? 0 : growth[k - 1].frames;
                return growth[k].when + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                            static_cast<double>(frame - blockStart) / 44100.0));
            }
        }
        return growth.back().when;
    };
    const size_t n = std::min(onsets.size(), rowSeen.size());
    std::vector<double> errors;
    double sum = 0.0;
    for (size_t i = 1; i < n; ++i) { // row 0 is reported before the first block is written
        const double ms = std::chrono::duration<double, std::milli>(rowSeen[i] - heardAt(onsets[i])).count();
        errors.push_back(std::fabs(ms));
        sum += ms;
    }
    if (errors.empty()) {
        std::printf("sync, disk driver: no rows found in the written file\n");
        return;
    }
    std::sort(errors.begin(), errors.end());
    std::printf("sync, disk driver: %zu rows, mean %.2f ms (positive: reported late), median |error| %.2f ms, "
                "95th percentile %.2f ms, worst %.2f ms\n",
                errors.size(), sum / static_cast<double>(errors.size()), errors[errors.size() / 2],
                errors[errors.size() * 95 / 100], errors.back());
}

} // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "resources/music.xm";
    const std::vector<uint8_t> song = readFile(path);
    decodingCost(song, path);
    decodingCost(syncModule(), "a click test module");
    pulledSync();
    diskSync();
    return 0;
}
