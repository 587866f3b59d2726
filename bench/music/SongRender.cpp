// See SongRender.h.
#include "bench/music/SongRender.h"

#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace music {

namespace {

// Setting "play.at_end" to "stop" makes reads return 0 frames at the song's end, which is what
// ends the render loops.
std::unique_ptr<openmpt::module_ext> load(const std::vector<uint8_t>& bytes) {
    try {
        auto module = std::make_unique<openmpt::module_ext>(bytes);
        module->ctl_set_text("play.at_end", "stop");
        return module;
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("libopenmpt cannot read the module: ") + e.what());
    }
}

} // namespace

int SongTimeline::orderAt(size_t frame) const {
    // Linear search over consecutive start pairs; a frame at or past the final end entry returns
    // -1.
    for (size_t o = 0; o + 1 < orderStart.size(); ++o)
        if (frame >= orderStart[o] && frame < orderStart[o + 1])
            return static_cast<int>(o);
    return -1;
}

size_t SongTimeline::rowLength(size_t index) const {
    // The last row runs to the total frame count, because no next row start exists.
    const size_t end = index + 1 < rows.size() ? rows[index + 1].frame : frames;
    return end - rows[index].frame;
}

Stereo renderMix(const std::vector<uint8_t>& bytes, SongTimeline& timeline) {
    auto module = load(bytes);
    // Small chunks: the position read before each one is the row it starts in, to 0.36 ms.
    constexpr size_t kChunk = 16;
    Stereo out;
    float chunk[2 * kChunk];
    timeline = SongTimeline();
    for (;;) {
        // Read before rendering, so they describe the row the chunk starts in.
        const int order = module->get_current_order(), row = module->get_current_row();
        const int speed = module->get_current_speed();
        const size_t n = module->read_interleaved_stereo(kRate, kChunk, chunk);
        // Zero frames means the song has stopped.
        if (n == 0)
            break;
        const bool newRow =
            timeline.rows.empty() || timeline.rows.back().order != order || timeline.rows.back().row != row;
        if (newRow)
            timeline.rows.push_back({order, row, speed, timeline.frames});
        // rows.size() - 2 is the row before the one just pushed; a new order entry starts whenever
        // the order number changes, so an order played twice gets two entries.
        if (newRow && (timeline.orderStart.empty() || timeline.rows[timeline.rows.size() - 2].order != order))
            timeline.orderStart.push_back(timeline.frames);
        out.insert(out.end(), chunk, chunk + 2 * n);
        timeline.frames += n;
    }
    // The closing entry is the end of the render, leaving orderStart one entry longer than the
    // number of order playings.
    timeline.orderStart.push_back(timeline.frames);
    return out;
}

Stereo renderSolo(const std::vector<uint8_t>& bytes, int channel, size_t frames) {
    return renderChannels(bytes, {channel}, frames);
}

Stereo renderChannels(const std::vector<uint8_t>& bytes, const std::vector<int>& channels, size_t frames) {
    auto module = load(bytes);
    auto* interactive = static_cast<openmpt::ext::interactive*>(module->get_interface(openmpt::ext::interactive_id));
    if (!interactive)
        throw std::runtime_error("libopenmpt offers no interactive interface to mute channels");
    // Mutes every channel not in the list; the list's order and any duplicates make no difference.
    for (int c = 0; c < module->get_num_channels(); ++c)
        interactive->set_channel_mute_status(c, std::find(channels.begin(), channels.end(), c) == channels.end());
    // Pre-filled with zeros, so a render that stops early leaves silence at the end.
    Stereo out(2 * frames, 0.0f);
    size_t done = 0;
    while (done < frames) {
        // At most 4096 frames per call, written directly into out at frame done.
        const size_t n = module->read_interleaved_stereo(kRate, std::min<size_t>(4096, frames - done), &out[2 * done]);
        if (n == 0)
            break;
        done += n;
    }
    return out;
}

} // namespace music
