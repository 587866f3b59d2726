// A program that ends while the music still plays through the device (as when setup fails after
// the music started): it must exit cleanly, not crash in the audio thread during teardown.
#include "kit/audio/Audio.h"
#include "tests/modules/TestModules.h"

#include <chrono>
#include <thread>

int main() {
    const std::vector<uint8_t> module = testmod::clickModule({64, 64}, 1);
    if (!kit::audio::init(testmod::kRate)) {
        return 2;
    }
    const auto music = kit::audio::musicLoad(module.data(), static_cast<uint32_t>(module.size()));
    if (music == 0 || !kit::audio::channelPlay(music, true)) {
        return 3;
    }
    // Ends once the device's thread has played a row, so that it certainly runs (two minutes only catch a
    // device that never starts).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (kit::audio::channelGetPosition(music, kit::audio::POS_MUSIC_ORDER) == 0) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return 4;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}
