/*
 * Builds small XM modules of clicks and renders them with libopenmpt to find the frame where each
 * sound starts. clickModule makes one pattern per order, with a click on every row and optional
 * speed and tempo changes on the last row. clickOnsets renders such bytes to the end and records
 * each silent-to-sounding edge. ScriptedOutput wraps the pulled output so a test can make starting
 * fail and feed queued heard frames. pullTo pulls audio in 64-frame blocks until the music reports
 * the target order and row.
 */
#include "tests/modules/TestModules.h"

#include "kit/audio/Audio.h"
#include "tools/xm/XmWriter.h"

#include <libopenmpt/libopenmpt.hpp>

#include <cmath>

namespace testmod {

// rowsPerOrder must not be empty, since the last pattern is taken from the back of the list.
std::vector<uint8_t> clickModule(const std::vector<int>& rowsPerOrder, int speed, int tempo, int lastSpeed,
                                 int lastTempo) {
    xm::Module module;
    module.name = "click test";
    module.channels = 3;
    module.defaultSpeed = speed;
    module.defaultTempo = tempo;
    for (size_t i = 0; i < rowsPerOrder.size(); ++i) {
        // Order i plays pattern i, and the index is stored as a uint8_t.
        module.orders.push_back(static_cast<uint8_t>(i));
        xm::Pattern pattern(rowsPerOrder[i], module.channels);
        for (int row = 0; row < rowsPerOrder[i]; ++row) {
            pattern.at(row, 0).note = 49; // C-4
            pattern.at(row, 0).instrument = 1;
        }
        module.patterns.push_back(pattern);
    }
    // The last row may switch speed (channel 1) and tempo (channel 2), as a song's ending does.
    xm::Pattern& last = module.patterns.back();
    if (lastSpeed > 0) {
        // 0x0F is XM's set speed/tempo effect; its parameter decides which of the two it sets.
        last.at(last.rows - 1, 1).effect = 0x0F;
        last.at(last.rows - 1, 1).param = static_cast<uint8_t>(lastSpeed);
    }
    if (lastTempo > 0) {
        last.at(last.rows - 1, 2).effect = 0x0F;
        last.at(last.rows - 1, 2).param = static_cast<uint8_t>(lastTempo);
    }
    xm::Instrument click;
    click.name = "click";
    xm::Sample sample;
    sample.name = "click";
    // A short constant non-zero burst gives each click a sharp start.
    sample.data.assign(24, 20000);
    click.samples.push_back(sample);
    module.instruments.push_back(click);
    return xm::write(module);
}

std::vector<int64_t> clickOnsets(const std::vector<uint8_t>& bytes) {
    openmpt::module module(bytes);
    // A filter length of 1 and no volume ramping keep the start of each click from being smeared
    // across neighbouring frames.
    module.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 1);
    module.set_render_param(openmpt::module::RENDER_VOLUMERAMPING_STRENGTH, 0);
    std::vector<int64_t> onsets;
    std::vector<float> buffer(2 * 4096);
    int64_t frame = 0;
    bool silent = true;
    for (;;) {
        const size_t got = module.read_interleaved_stereo(kRate, 4096, buffer.data());
        // A read of zero frames marks the end of the song.
        if (got == 0) {
            break;
        }
        for (size_t i = 0; i < got; ++i, ++frame) {
            // A frame counts as sounding if either channel is above 1e-6.
            const bool sounding = std::fabs(buffer[2 * i]) > 1e-6f || std::fabs(buffer[2 * i + 1]) > 1e-6f;
            if (sounding && silent) {
                onsets.push_back(frame);
            }
            // `silent` carries across reads, so a click that spans a 4096-frame boundary is
            // counted once.
            silent = !sounding;
        }
    }
    return onsets;
}

bool ScriptedOutput::setRunning(bool running) {
    // Only starting can be made to fail; stopping always goes to the base output.
    if (running && failStart) {
        return false;
    }
    return PulledOutput::setRunning(running);
}

int64_t ScriptedOutput::heardFrame() {
    // Every call is counted. Queued frames are returned first, in order, before falling back to
    // the real heard frame.
    ++heardCalls;
    if (!heardScript.empty()) {
        const int64_t frame = heardScript.front();
        heardScript.pop_front();
        return frame;
    }
    return PulledOutput::heardFrame();
}

void pullTo(ScriptedOutput& output, uint32_t music, int order, int row) {
    std::vector<float> buffer(2 * 64);
    // At most ten minutes of music, in case the position is never reached.
    for (int64_t pulled = 0; pulled < int64_t(kRate) * 600; pulled += 64) {
        // The order is in the low 16 bits and the row in the next 16.
        const uint64_t position = kit::audio::channelGetPosition(music, kit::audio::POS_MUSIC_ORDER);
        const int heardOrder = static_cast<int>(position & 0xffff),
                  heardRow = static_cast<int>((position >> 16) & 0xffff);
        // Returns at the first position at or past the target, so the audio already pulled may run
        // slightly beyond it.
        if (heardOrder > order || (heardOrder == order && heardRow >= row)) {
            return;
        }
        output.pull(buffer.data(), 64);
    }
}

} // namespace testmod
