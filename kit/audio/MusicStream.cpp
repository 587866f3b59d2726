#include "kit/audio/MusicStream.h"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>

namespace kit::audio {

namespace {
// Longest block rendered in one libopenmpt call away from a row boundary.
constexpr int kSliceFrames = 64;
// Near the expected end of a row, render frame by frame, so that a row change is seen on the
// exact frame it happens (libopenmpt's tick timing can differ from the estimate by a frame).
constexpr int kBoundaryMargin = 16;
} // namespace

std::unique_ptr<MusicStream> MusicStream::load(const void* data, size_t length, int rate) {
    if (data == nullptr || length == 0) {
        return nullptr;
    }
    try {
        auto module = std::make_unique<openmpt::module>(static_cast<const std::uint8_t*>(data),
                                                        static_cast<const std::uint8_t*>(data) + length);
        module->set_repeat_count(0);
        module->ctl_set_text("play.at_end", "stop");
        return std::unique_ptr<MusicStream>(new MusicStream(std::move(module), rate));
    } catch (const std::exception&) {
        return nullptr;
    }
}

MusicStream::MusicStream(std::unique_ptr<openmpt::module> module, int rate) : mModule(std::move(module)), mRate(rate) {
    mMarks.reserve(4096);
    restart();
}

MusicStream::~MusicStream() = default;

void MusicStream::restart() {
    mModule->set_position_order_row(0, 0);
    mFrames = 0;
    mEnded = false;
    mMarks.clear();
    mMarks.push_back({0, 0, 0});
    mExpectedRowEnd = 0.0; // unknown until the first row has started
}

int MusicStream::nextSliceLength() const {
    if (mFrames == 0) {
        return 1; // the first frame tells the first row's speed and tempo
    }
    const double untilBoundary = mExpectedRowEnd - static_cast<double>(mFrames) - kBoundaryMargin;
    if (untilBoundary < 1.0) {
        return 1;
    }
    return static_cast<int>(std::min<double>(kSliceFrames, untilBoundary));
}

void MusicStream::noteRowChange(int sliceFrames) {
    const int order = mModule->get_current_order();
    const int row = mModule->get_current_row();
    const Mark& last = mMarks.back();
    const bool first = mFrames == sliceFrames;
    if (!first && order == last.order && row == last.row) {
        return;
    }
    // The change happened within this slice: on its first frame when the slice is one frame
    // long, which it is near every expected boundary.
    const int64_t start = mFrames - sliceFrames;
    if (!first) {
        mMarks.push_back({start, order, row});
    }
    const double rowFrames =
        static_cast<double>(mModule->get_current_speed()) * mRate * 2.5 / std::max(1, mModule->get_current_tempo());
    mExpectedRowEnd = static_cast<double>(start) + rowFrames;
}

void MusicStream::render(float* out, int frames) {
    while (frames > 0) {
        if (mEnded) {
            std::fill(out, out + 2 * frames, 0.0f);
            mFrames += frames;
            return;
        }
        const int n = std::min(frames, nextSliceLength());
        const size_t got = mModule->read_interleaved_stereo(mRate, static_cast<size_t>(n), out);
        if (got < static_cast<size_t>(n)) {
            // The read that hits the end reports order 0 row 0: take no position from it.
            mEnded = true;
            std::fill(out + 2 * got, out + 2 * n, 0.0f);
            mFrames += n;
        } else {
            mFrames += n;
            noteRowChange(n);
        }
        out += 2 * n;
        frames -= n;
    }
}

MusicStream::Mark MusicStream::positionAt(int64_t frame) const {
    auto it =
        std::upper_bound(mMarks.begin(), mMarks.end(), frame, [](int64_t f, const Mark& m) { return f < m.frame; });
    return it == mMarks.begin() ? mMarks.front() : *(it - 1);
}

} // namespace kit::audio
