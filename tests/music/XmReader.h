// A small XM reader for the music tests: parses the bytes field by field, independently of the
// writer, so a test can see what a player will see. It keeps what the tests check and skips the
// rest (envelope points, vibrato); it does not play anything.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace xmtest {

struct ReadCell {
    uint8_t note = 0, instrument = 0, volume = 0, effect = 0, param = 0;
};

struct ReadPattern {
    uint32_t headerSize = 0;
    int rows = 0;
    uint16_t packedSize = 0;
    std::vector<ReadCell> cells; // rows x channels, row-major
};

struct ReadSample {
    uint32_t lengthBytes = 0, loopStartBytes = 0, loopLengthBytes = 0;
    uint8_t volume = 0, type = 0, panning = 0, reserved = 0;
    int8_t finetune = 0, relativeNote = 0;
    std::string name;
    std::vector<int16_t> frames; // decoded; 8-bit frames are scaled by 256
    bool sixteenBit() const { return (type & 0x10) != 0; }
};

struct ReadInstrument {
    uint32_t headerSize = 0;
    std::string name;
    uint32_t sampleHeaderSize = 0;
    std::vector<uint8_t> keymap; // 96 entries: the sample each note plays
    uint8_t volumePoints = 0, volumeFlags = 0;
    uint16_t fadeout = 0;
    std::vector<ReadSample> samples;
};

struct ReadModule {
    std::string id, name, tracker;
    uint8_t marker = 0;
    uint16_t version = 0;
    uint32_t headerSize = 0;
    uint16_t songLength = 0, restart = 0, channels = 0, patternCount = 0, instrumentCount = 0, flags = 0;
    uint16_t defaultSpeed = 0, defaultTempo = 0;
    std::vector<uint8_t> orders; // songLength entries
    std::vector<ReadPattern> patterns;
    std::vector<ReadInstrument> instruments;
    size_t bytesRead = 0; // where parsing stopped; equals the file size for a well-formed module
};

// Throws std::runtime_error naming the offset and the field when the bytes run out or a field is
// out of range.
ReadModule readXm(const std::vector<uint8_t>& bytes);

} // namespace xmtest
