// Renders a module through libopenmpt as the demo plays it (44100 Hz stereo float, defaults,
// stopping at the song's end): the whole mix with the row it is on at each moment, and solo stems
// with every other channel muted. It measures nothing itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace music {

constexpr int kRate = 44100;

// Where one played row starts, in frames of the render, and its speed in ticks.
struct PlayedRow {
    int order = 0, row = 0, speed = 0;
    size_t frame = 0;
};

struct SongTimeline {
    std::vector<PlayedRow> rows;
    std::vector<size_t> orderStart; // frame at which each order starts; one more entry: the end
    size_t frames = 0;

    // The order a frame belongs to (-1 after the end).
    int orderAt(size_t frame) const;
    // Frames of one row of `rows`; the last row runs to the end.
    size_t rowLength(size_t index) const;
};

// Interleaved stereo samples.
using Stereo = std::vector<float>;

// The whole mix and where each row begins. Throws std::runtime_error when the module cannot be read.
Stereo renderMix(const std::vector<uint8_t>& module, SongTimeline& timeline);
// One channel alone, `frames` long (padded with silence if the render ends earlier).
Stereo renderSolo(const std::vector<uint8_t>& module, int channel, size_t frames);
// A group of channels together, every other channel muted; `frames` long as above.
Stereo renderChannels(const std::vector<uint8_t>& module, const std::vector<int>& channels, size_t frames);

} // namespace music
