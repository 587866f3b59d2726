// A small writer of FastTracker 2 Extended Modules (XM, format 0x0104): the module is described
// in plain structs and written to bytes in one call. It writes exactly what it is given; it does
// not check musical sense (a note beyond the instrument's samples, an effect a player ignores),
// and it does not read modules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xm {

// One pattern cell. note: 0 none, 1..96 C-0..B-7, 97 key off. instrument: 0 none, 1..128.
// volume: the volume column byte as stored (0 none, 0x10..0x50 set volume 0..64, ...).
struct Cell {
    uint8_t note = 0, instrument = 0, volume = 0, effect = 0, param = 0;

    bool empty() const { return note == 0 && instrument == 0 && volume == 0 && effect == 0 && param == 0; }
};

constexpr uint8_t kKeyOff = 97;

// A pattern of `rows` rows (1..256); cells are row-major, `channels` per row.
struct Pattern {
    int rows = 64;
    std::vector<Cell> cells;

    // Sizes the cell array for rows x channels, all cells empty.
    Pattern(int rowCount = 64, int channels = 32);
    Cell& at(int row, int channel);
    const Cell& at(int row, int channel) const;
    int channels() const { return rows > 0 ? static_cast<int>(cells.size()) / rows : 0; }
};

// One sample. data holds frames at full 16-bit scale; an 8-bit sample (sixteenBit false) keeps the
// top 8 bits of each frame, rounded. Loop start and length count frames, not bytes.
// loopType: 0 none, 1 forward, 2 ping-pong. finetune in 1/128 semitone steps.
struct Sample {
    std::string name;
    std::vector<int16_t> data;
    bool sixteenBit = true;
    uint32_t loopStart = 0, loopLength = 0;
    uint8_t loopType = 0;
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t panning = 128;
    int8_t relativeNote = 0;
};

// An envelope point: x in ticks, y 0..64 (volume) or 0..64 around 32 (panning).
struct EnvelopePoint {
    uint16_t x = 0, y = 0;
};

// An envelope of up to 12 points. flags: bit 0 on, bit 1 sustain, bit 2 loop.
struct Envelope {
    std::vector<EnvelopePoint> points;
    uint8_t sustain = 0, loopStart = 0, loopEnd = 0;
    uint8_t flags = 0;
};

struct Instrument {
    std::string name;
    std::vector<Sample> samples;
    // Which sample each of the 96 notes plays (index into samples); all 0 by default.
    std::vector<uint8_t> keymap = std::vector<uint8_t>(96, 0);
    Envelope volumeEnvelope, panningEnvelope;
    uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
    uint16_t fadeout = 0;
};

struct Module {
    std::string name;
    std::string tracker = "xmwriter";
    int channels = 32;
    int defaultSpeed = 6, defaultTempo = 125;
    uint16_t flags = 1; // bit 0: linear frequency table
    uint16_t restart = 0;
    std::vector<uint8_t> orders;
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;
};

// The whole module as an XM 0x0104 file: packed pattern data, delta-encoded sample data.
// Throws std::invalid_argument, naming the field, when the module cannot be stored as XM
// (too many orders, channels, patterns, instruments, samples or envelope points, a pattern whose
// cell count is not rows x the module's channels, an empty order list).
std::vector<uint8_t> write(const Module& module);

} // namespace xm
