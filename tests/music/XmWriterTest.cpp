// Tests of xm::write: the byte layout read back field by field, and the written module as libopenmpt
// loads and plays it (structure, pattern cells, timing, sample data). Musical content is not tested
// here.
#include "tools/xm/XmWriter.h"
#include "tests/music/XmReader.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.hpp>

#include <cmath>
#include <sstream>

namespace {

// Four channels keep the patterns small while still testing cells off channel 0.
constexpr int kChannels = 4;

// period is in frames and 6.283185307179586 is 2π; with amplitude 20000 every rounded value fits
// in int16.
std::vector<int16_t> sine(int frames, double period, double amplitude) {
    std::vector<int16_t> v(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        v[static_cast<size_t>(i)] =
            static_cast<int16_t>(std::lround(amplitude * std::sin(6.283185307179586 * i / period)));
    return v;
}

// Three orders over a 16-row and a 64-row pattern; a looped 16-bit tone, an 8-bit tone and an
// instrument without samples.
xm::Module smallModule() {
    xm::Module m;
    m.name = "writer test";
    m.channels = kChannels;
    m.orders = {0, 1, 0};
    m.patterns.emplace_back(16, kChannels);
    m.patterns.emplace_back(64, kChannels);

    xm::Instrument tone16;
    tone16.name = "tone16";
    xm::Sample s16;
    s16.name = "sine16";
    s16.data = sine(2000, 40.0, 20000.0);
    // The loop runs from frame 400 to the last frame, 2000; the layout test expects these stored
    // in bytes.
    s16.loopStart = 400;
    s16.loopLength = 1600;
    // Loop type 1 is a forward loop, which shows up as type bit 0.
    s16.loopType = 1;
    s16.relativeNote = 12;
    s16.finetune = -5;
    tone16.samples.push_back(s16);
    tone16.volumeEnvelope.points = {{0, 64}, {10, 32}, {40, 0}};
    tone16.volumeEnvelope.flags = 1;
    tone16.fadeout = 512;

    // tone8 copies tone16's data, loop and envelope; only the width differs, so the writer must
    // reduce the same int16 data to 8 bits.
    xm::Instrument tone8 = tone16;
    tone8.name = "tone8";
    tone8.samples[0].name = "sine8";
    tone8.samples[0].sixteenBit = false;

    // An instrument with no samples is written with the short header only.
    xm::Instrument none;
    none.name = "none";
    m.instruments = {tone16, tone8, none};
    return m;
}

std::vector<uint8_t> bytesOf(const xm::Module& m) {
    return xm::write(m);
}

TEST(XmWriter, HeaderInstrumentAndSampleLayoutMatchTheFormat) {
    const xm::Module m = smallModule();
    const std::vector<uint8_t> bytes = bytesOf(m);
    const xmtest::ReadModule r = xmtest::readXm(bytes);

    EXPECT_EQ(r.id, "Extended Module: ");
    EXPECT_EQ(r.marker, 0x1a);
    EXPECT_EQ(r.version, 0x0104);
    EXPECT_EQ(r.headerSize, 276u);
    EXPECT_EQ(r.songLength, 3);
    EXPECT_EQ(r.channels, kChannels);
    EXPECT_EQ(r.patternCount, 2);
    EXPECT_EQ(r.instrumentCount, 3);
    EXPECT_EQ(r.flags, 1);
    EXPECT_EQ(r.defaultSpeed, 6);
    EXPECT_EQ(r.defaultTempo, 125);
    EXPECT_EQ(r.orders, (std::vector<uint8_t>{0, 1, 0}));
    // Empty cells pack to one byte each.
    ASSERT_EQ(r.patterns.size(), 2u);
    // Size (4), packing type (1), rows (2) and packed size (2).
    EXPECT_EQ(r.patterns[0].headerSize, 9u);
    // 16 rows of 4 channels, all empty, pack to 64 one-byte cells.
    EXPECT_EQ(r.patterns[0].packedSize, 16 * kChannels);
    EXPECT_EQ(r.patterns[1].rows, 64);

    ASSERT_EQ(r.instruments.size(), 3u);
    EXPECT_EQ(r.instruments[0].headerSize, 263u);
    EXPECT_EQ(r.instruments[0].sampleHeaderSize, 40u);
    EXPECT_EQ(r.instruments[0].volumePoints, 3);
    EXPECT_EQ(r.instruments[0].fadeout, 512);
    // 4 + 22 + 1 + 2 = 29: size, name, type and sample count, with no extended header.
    EXPECT_EQ(r.instruments[2].headerSize, 29u);
    EXPECT_TRUE(r.instruments[2].samples.empty());

    const xmtest::ReadSample& s16 = r.instruments[0].samples.at(0);
    EXPECT_TRUE(s16.sixteenBit());
    EXPECT_EQ(s16.type, 0x11); // forward loop, 16-bit
    // 2000 frames of two bytes each; the loop of 400 and 1600 frames becomes 800 and 3200 bytes.
    EXPECT_EQ(s16.lengthBytes, 4000u);
    EXPECT_EQ(s16.loopStartBytes, 800u);
    EXPECT_EQ(s16.loopLengthBytes, 3200u);
    EXPECT_EQ(s16.relativeNote, 12);
    EXPECT_EQ(s16.finetune, -5);
    const xmtest::ReadSample& s8 = r.instruments[1].samples.at(0);
    EXPECT_EQ(s8.type, 0x01);
    // 2000 frames of one byte each, with the loop start at 400 bytes.
    EXPECT_EQ(s8.lengthBytes, 2000u);
    EXPECT_EQ(s8.loopStartBytes, 400u);
    EXPECT_EQ(r.bytesRead, bytes.size()) << "trailing or missing bytes";
}

TEST(XmWriter, SampleDataSurvivesDeltaEncoding) {
    xm::Module m = smallModule();
    const std::vector<int16_t> extremes = {0, 32767, -32768, 32767, -1, 1, -32768, 0, 12345, -12345, 127, -129};
    m.instruments[0].samples[0].data = extremes;
    m.instruments[0].samples[0].loopType = 0;
    m.instruments[1].samples[0].data = extremes;
    m.instruments[1].samples[0].loopType = 0;
    const xmtest::ReadModule r = xmtest::readXm(bytesOf(m));

    // The 16-bit run survives exactly, even between 32767 and -32768, where the delta wraps in
    // int16.
    EXPECT_EQ(r.instruments[0].samples[0].frames, extremes);
    // 8-bit keeps the top byte, rounded to nearest and clamped at 127.
    const std::vector<int16_t> expected8 = {0,          127 * 256, -128 * 256, 127 * 256, 0,       0,
                                            -128 * 256, 0,         48 * 256,   -48 * 256, 0 * 256, -1 * 256};
    EXPECT_EQ(r.instruments[1].samples[0].frames, expected8);
    EXPECT_EQ(r.instruments[0].samples[0].loopStartBytes, 0u) << "an unlooped sample stores no loop";
}

struct CellCase {
    const char* what;
    xm::Cell cell;
    size_t packedBytes;
    const char* openmptText; // how libopenmpt formats the cell
};

TEST(XmWriter, CellsPackAndReadBackThroughLibopenmpt) {
    // Key off is a mask byte plus the note; volume and param make three; note, effect and param
    // make four; a full cell is five bytes plain, one fewer than with a mask.
    const CellCase cases[] = {
        {"full cell is stored plain", {49, 1, 0x50, 0xF, 3}, 5, "C-5 01v40 F03"},
        {"key off", {xm::kKeyOff, 0, 0, 0, 0}, 2, "=== .. .. ..."},
        {"volume and arpeggio", {0, 0, 0x30, 0, 0x37}, 3, "... ..v20 037"},
        {"note and effect", {1, 0, 0, 0xA, 0x0F}, 4, "C-1 .. .. A0F"},
        {"note and instrument", {96, 2, 0, 0, 0}, 3, "B-8 02 .. ..."},
        {"empty", {}, 1, "... .. .. ..."},
    };
    xm::Module m = smallModule();
    xm::Pattern& p = m.patterns[0];
    size_t expectedPacked = 16 * kChannels;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Case i goes to row i, channel i % 4, so each case has its own row.
        p.at(static_cast<int>(i), static_cast<int>(i % kChannels)) = cases[i].cell;
        // Each case replaces a one-byte empty cell, which adds packedBytes - 1.
        expectedPacked += cases[i].packedBytes - 1;
    }
    const std::vector<uint8_t> bytes = bytesOf(m);
    const xmtest::ReadModule r = xmtest::readXm(bytes);
    EXPECT_EQ(r.patterns[0].packedSize, expectedPacked);

    const openmpt::module mod(bytes);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int row = static_cast<int>(i), ch = static_cast<int>(i % kChannels);
        const xmtest::ReadCell& c = r.patterns[0].cells[static_cast<size_t>(row * kChannels + ch)];
        const xm::Cell& want = cases[i].cell;
        EXPECT_TRUE(c.note == want.note && c.instrument == want.instrument && c.volume == want.volume &&
                    c.effect == want.effect && c.param == want.param)
            << cases[i].what;
        EXPECT_EQ(mod.format_pattern_row_channel(0, row, ch), cases[i].openmptText) << cases[i].what;
    }
}

TEST(XmWriter, LibopenmptSeesTheStructureAndTiming) {
    xm::Module m = smallModule();
    // From order 1 on: speed 3; from its row 32 on: 80 BPM.
    m.patterns[1].at(0, 3) = {0, 0, 0, 0xF, 3};
    m.patterns[1].at(32, 3) = {0, 0, 0, 0xF, 80};
    const openmpt::module mod(bytesOf(m));

    EXPECT_EQ(mod.get_num_orders(), 3);
    EXPECT_EQ(mod.get_num_patterns(), 2);
    EXPECT_EQ(mod.get_num_channels(), kChannels);
    EXPECT_EQ(mod.get_num_instruments(), 3);
    // Only the two tone instruments carry samples.
    EXPECT_EQ(mod.get_num_samples(), 2);
    EXPECT_EQ(mod.get_instrument_names().at(1), "tone8");
    EXPECT_EQ(mod.get_metadata("title"), "writer test");
    EXPECT_EQ(mod.get_pattern_num_rows(mod.get_order_pattern(0)), 16);
    EXPECT_EQ(mod.get_pattern_num_rows(mod.get_order_pattern(1)), 64);
    // Row time = speed * 2.5 / BPM.
    const double expected = 16 * 6 * 0.02 + 32 * 3 * 0.02 + 32 * 3 * 2.5 / 80 + 16 * 3 * 2.5 / 80;
    EXPECT_NEAR(mod.get_duration_seconds(), expected, 1e-6);
}

// Renders one note of an instrument and returns the left channel.
std::vector<float> renderNote(const xm::Module& base, uint8_t instrument) {
    xm::Module m = base;
    m.orders = {0};
    // Note 49 is C-5, as the cell cases show.
    m.patterns[0].at(0, 0) = {49, instrument, 0, 0, 0};
    openmpt::module mod(xm::write(m));
    std::vector<float> stereo(2 * 44100);
    // At most one second is rendered; the one-order song lasts 1.92 s, so both renders fill the
    // buffer.
    const size_t frames = mod.read_interleaved_stereo(44100, stereo.size() / 2, stereo.data());
    std::vector<float> left(frames);
    for (size_t i = 0; i < frames; ++i)
        left[i] = stereo[2 * i];
    return left;
}

TEST(XmWriter, EightAndSixteenBitSamplesPlayAlike) {
    const xm::Module m = smallModule();
    const std::vector<float> a = renderNote(m, 1), b = renderNote(m, 2);
    ASSERT_EQ(a.size(), b.size());
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ab += a[i] * b[i];
        aa += a[i] * a[i];
        bb += b[i] * b[i];
    }
    // Energy is checked first so two silent renders cannot pass the correlation.
    ASSERT_GT(aa, 1.0) << "the 16-bit note is silent";
    ASSERT_GT(bb, 1.0) << "the 8-bit note is silent";
    // Normalised correlation above 0.99 means the two renders are the same waveform up to 8-bit
    // rounding.
    EXPECT_GT(ab / std::sqrt(aa * bb), 0.99) << "the two decodings of one tone differ";
}

TEST(XmWriter, RejectsWhatXmCannotHold) {
    struct Case {
        const char* what;
        void (*spoil)(xm::Module&);
    };
    const Case cases[] = {
        {"song length", [](xm::Module& m) { m.orders.clear(); }},
        {"channel count", [](xm::Module& m) { m.channels = 33; }},
        {"order names pattern 7", [](xm::Module& m) { m.orders[1] = 7; }},
        {"cells", [](xm::Module& m) { m.patterns[1].cells.pop_back(); }},
        {"rows", [](xm::Module& m) { m.patterns[0] = xm::Pattern(0, kChannels); }},
        {"samples (max 16)", [](xm::Module& m) { m.instruments[0].samples.resize(17); }},
        {"more than 12 points", [](xm::Module& m) { m.instruments[0].volumeEnvelope.points.resize(13); }},
        {"restart position", [](xm::Module& m) { m.restart = 3; }},
    };
    // Each case spoils one field of an otherwise valid module; write must throw invalid_argument
    // with the case's text in its message, and returning normally counts as a failure.
    for (const Case& c : cases) {
        xm::Module m = smallModule();
        c.spoil(m);
        try {
            xm::write(m);
            ADD_FAILURE() << "accepted a bad " << c.what;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
        }
    }
}

} // namespace
