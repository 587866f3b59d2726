// One tracker module decoded by libopenmpt, played once from its start. While it renders it
// records where in the output each row begins, so that the row being heard can be looked up by
// output frame rather than by libopenmpt's decode position, which runs ahead by the buffering.
// Only the render function touches the module once playback has begun; the caller serialises
// render against restart and position lookups (the output's lock).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace openmpt {
class module;
}

namespace kit::audio {

class MusicStream {
public:
    struct Mark {
        int64_t frame; // first output frame of the row
        int order;
        int row;
    };

    // Parses the module; returns null when libopenmpt cannot read it.
    static std::unique_ptr<MusicStream> load(const void* data, size_t length, int rate);
    ~MusicStream();

    // Back to order 0 row 0 with no frames rendered.
    void restart();
    // Renders `frames` interleaved stereo frames; silence once the song has ended.
    void render(float* interleaved, int frames);
    // The row that output frame `frame` belongs to (the last row heard, past the end).
    Mark positionAt(int64_t frame) const;

    bool hasEnded() const { return mEnded; }
    int64_t framesRendered() const { return mFrames; }
    const std::vector<Mark>& marks() const { return mMarks; }

private:
    MusicStream(std::unique_ptr<openmpt::module> module, int rate);
    int nextSliceLength() const;
    void noteRowChange(int sliceFrames);

    std::unique_ptr<openmpt::module> mModule;
    int mRate;
    int64_t mFrames = 0;
    bool mEnded = false;
    std::vector<Mark> mMarks;
    double mExpectedRowEnd = 0.0; // output frame where the current row should end
};

} // namespace kit::audio
