// Serialises an xm::Module into the XM 0x0104 byte layout. Little-endian throughout; strings are
// space- or zero-padded fixed fields as FastTracker 2 writes them. No reading, no validation of
// musical content.
#include "tools/xm/XmWriter.h"

#include <stdexcept>

namespace xm {

namespace {

// Turns an xm::Module into one byte vector. write checks the module-wide limits, then appends the
// fixed header and order table, each pattern and each instrument, in that order, to a single
// CBytes buffer. CBytes stores every integer low byte first and fills fixed-width text fields.
// Each instrument writes its header, then all its sample headers, then all its sample data. Any
// broken limit throws std::invalid_argument through require, and the partly filled buffer is
// dropped as the exception unwinds.
constexpr uint32_t kHeaderSize = 276;           // from the header-size field through the order table
constexpr uint32_t kInstrumentHeaderFull = 263; // with sample header size, keymap and envelopes
constexpr uint32_t kInstrumentHeaderBare = 29;  // an instrument with no samples
constexpr uint32_t kSampleHeaderSize = 40;
constexpr uint32_t kPatternHeaderSize = 9;

class CBytes {
public:
    void u8(uint8_t v) { mData.push_back(v); }
    // Low byte first, so 0x0104 is stored as 04 01.
    void u16(uint16_t v) {
        u8(static_cast<uint8_t>(v & 0xff));
        u8(static_cast<uint8_t>(v >> 8));
    }
    // Two 16-bit halves, low half first, so 276 becomes 14 01 00 00.
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v & 0xffff));
        u16(static_cast<uint16_t>(v >> 16));
    }
    // A fixed-width text field, cut or padded with `pad`.
    void text(const std::string& s, size_t width, char pad) {
        // Longer strings are cut at width. Shorter ones are filled with pad, so "ab" in width 4
        // with ' ' gives "ab  ".
        for (size_t i = 0; i < width; ++i)
            u8(static_cast<uint8_t>(i < s.size() ? s[i] : pad));
    }
    void zeros(size_t n) { mData.insert(mData.end(), n, 0); }
    void append(const std::vector<uint8_t>& other) { mData.insert(mData.end(), other.begin(), other.end()); }
    size_t size() const { return mData.size(); }
    std::vector<uint8_t>& data() { return mData; }

private:
    std::vector<uint8_t> mData;
};

void require(bool ok, const std::string& what) {
    if (!ok)
        throw std::invalid_argument("xm::write: " + what);
}

// FT2's packing: a leading byte with bit 7 set says which of the five fields follow. A cell with
// all five fields is stored plain, since the flag byte would only add to it.
void writeCell(CBytes& out, const Cell& c) {
    // A field counts as present only when it is nonzero. A cell with only note 49 and instrument 1
    // gets flags 0x80|0x01|0x02 = 0x83 and is stored as 83 31 01. An empty cell is the single byte
    // 0x80.
    const bool has[5] = {c.note != 0, c.instrument != 0, c.volume != 0, c.effect != 0, c.param != 0};
    const uint8_t values[5] = {c.note, c.instrument, c.volume, c.effect, c.param};
    if (has[0] && has[1] && has[2] && has[3] && has[4]) {
        for (uint8_t v : values)
            out.u8(v);
        return;
    }
    uint8_t flags = 0x80;
    for (int i = 0; i < 5; ++i)
        if (has[i])
            flags |= static_cast<uint8_t>(1 << i);
    out.u8(flags);
    for (int i = 0; i < 5; ++i)
        if (has[i])
            out.u8(values[i]);
}

void writePattern(CBytes& out, const Pattern& p, int channels, size_t index) {
    const std::string name = "pattern " + std::to_string(index);
    require(p.rows >= 1 && p.rows <= 256, name + " has " + std::to_string(p.rows) + " rows (1..256)");
    // Pattern::channels() is derived from cells.size() / rows, so a pattern sized for a different
    // channel count than the module's fails here. With the defaults of 64 rows and 32 channels, a
    // pattern needs 2048 cells.
    require(p.cells.size() == static_cast<size_t>(p.rows) * static_cast<size_t>(channels),
            name + " has " + std::to_string(p.cells.size()) +
                " cells, expected rows x channels = " + std::to_string(p.rows * channels));
    // Packed into a separate buffer first, because the pattern header carries the packed length
    // before the data.
    CBytes packed;
    for (const Cell& c : p.cells)
        writeCell(packed, c);
    // The packed-size field is only 16 bits wide.
    require(packed.size() <= 0xffff, name + " packs to " + std::to_string(packed.size()) + " bytes (max 65535)");
    out.u32(kPatternHeaderSize);
    out.u8(0); // packing type
    out.u16(static_cast<uint16_t>(p.rows));
    out.u16(static_cast<uint16_t>(packed.size()));
    out.append(packed.data());
}

uint8_t eightBit(int16_t v) {
    // Adding 128 before the shift rounds to nearest. 383 gives 511 >> 8 = 1, -32768 gives -128,
    // and 32767 gives 128, which is clamped to 127.
    const int rounded = (v + 128) >> 8; // arithmetic shift: rounds to nearest
    return static_cast<uint8_t>(static_cast<int8_t>(rounded > 127 ? 127 : rounded));
}

// XM stores sample lengths and loop points in bytes. 1000 frames of a 16-bit sample give 2000.
uint32_t byteCount(const Sample& s, uint32_t frames) {
    return s.sixteenBit ? frames * 2 : frames;
}

void writeEnvelopePoints(CBytes& out, const Envelope& e) {
    for (size_t i = 0; i < 12; ++i) {
        // Unused slots of the 12 are written as zero points; the real point count is stored
        // separately by writeInstrument.
        const EnvelopePoint p = i < e.points.size() ? e.points[i] : EnvelopePoint{};
        out.u16(p.x);
        out.u16(p.y);
    }
}

void writeSampleHeader(CBytes& out, const Sample& s) {
    const uint32_t frames = static_cast<uint32_t>(s.data.size());
    uint32_t loopStart = s.loopStart, loopLength = s.loopLength;
    uint8_t loopType = s.loopType & 3;
    // A loop with no type or zero length is written as no loop at all, with its start also
    // cleared.
    if (loopType == 0 || loopLength == 0) {
        loopStart = loopLength = 0;
        loopType = 0;
    }
    out.u32(byteCount(s, frames));
    out.u32(byteCount(s, loopStart));
    out.u32(byteCount(s, loopLength));
    out.u8(s.volume > 64 ? 64 : s.volume);
    out.u8(static_cast<uint8_t>(s.finetune));
    // The loop type sits in the low bits, and bit 4 marks 16-bit data.
    out.u8(static_cast<uint8_t>(loopType | (s.sixteenBit ? 0x10 : 0)));
    out.u8(s.panning);
    out.u8(static_cast<uint8_t>(s.relativeNote));
    out.u8(0); // delta-encoded, not ADPCM
    out.text(s.name, 22, ' ');
}

void writeSampleData(CBytes& out, const Sample& s) {
    if (s.sixteenBit) {
        int16_t last = 0;
        for (int16_t v : s.data) {
            // Each frame is stored as its difference from the previous one, wrapping modulo 65536.
            // 32767 followed by -32768 is stored as 1.
            out.u16(static_cast<uint16_t>(static_cast<uint16_t>(v) - static_cast<uint16_t>(last)));
            last = v;
        }
    } else {
        uint8_t last = 0;
        for (int16_t v : s.data) {
            // Deltas are taken between the reduced 8-bit values, so a running sum of the stored
            // bytes gives back the rounded samples.
            const uint8_t b = eightBit(v);
            out.u8(static_cast<uint8_t>(b - last));
            last = b;
        }
    }
}

void writeInstrument(CBytes& out, const Instrument& ins, size_t index) {
    // Instruments are named from 1, as cells number them; patterns are named from 0, as the order
    // table does.
    const std::string name = "instrument " + std::to_string(index + 1);
    require(ins.samples.size() <= 16, name + " has " + std::to_string(ins.samples.size()) + " samples (max 16)");
    require(ins.keymap.size() == 96, name + " keymap has " + std::to_string(ins.keymap.size()) + " entries (96)");
    require(ins.volumeEnvelope.points.size() <= 12 && ins.panningEnvelope.points.size() <= 12,
            name + " has an envelope with more than 12 points");
    const bool hasSamples = !ins.samples.empty();
    // An instrument without samples gets the 29-byte header, which ends after the sample count;
    // the return below then writes nothing more for it.
    out.u32(hasSamples ? kInstrumentHeaderFull : kInstrumentHeaderBare);
    out.text(ins.name, 22, '\0');
    out.u8(0); // instrument type, always 0
    out.u16(static_cast<uint16_t>(ins.samples.size()));
    if (!hasSamples)
        return;
    out.u32(kSampleHeaderSize);
    // The keymap is checked only when samples exist, and each entry must index one of them.
    for (uint8_t k : ins.keymap) {
        require(k < ins.samples.size(), name + " keymap names sample " + std::to_string(k));
        out.u8(k);
    }
    writeEnvelopePoints(out, ins.volumeEnvelope);
    writeEnvelopePoints(out, ins.panningEnvelope);
    out.u8(static_cast<uint8_t>(ins.volumeEnvelope.points.size()));
    out.u8(static_cast<uint8_t>(ins.panningEnvelope.points.size()));
    // Sustain, loop start and loop end: volume envelope first, then panning.
    for (const Envelope* e : {&ins.volumeEnvelope, &ins.panningEnvelope}) {
        out.u8(e->sustain);
        out.u8(e->loopStart);
        out.u8(e->loopEnd);
    }
    out.u8(ins.volumeEnvelope.flags);
    out.u8(ins.panningEnvelope.flags);
    out.u8(ins.vibratoType);
    out.u8(ins.vibratoSweep);
    out.u8(ins.vibratoDepth);
    out.u8(ins.vibratoRate);
    out.u16(ins.fadeout);
    out.zeros(22); // reserved
    for (const Sample& s : ins.samples)
        writeSampleHeader(out, s);
    // All sample data follows all sample headers, so both loops must keep the same sample order.
    for (const Sample& s : ins.samples)
        writeSampleData(out, s);
}

} // namespace

Pattern::Pattern(int rowCount, int channels)
    : rows(rowCount), cells(static_cast<size_t>(rowCount > 0 ? rowCount : 0) * static_cast<size_t>(channels)) {}

Cell& Pattern::at(int row, int channel) {
    // Row-major index: row 2, channel 3 in a 4-channel pattern is cell 11. vector::at throws
    // std::out_of_range past the end.
    return cells.at(static_cast<size_t>(row * channels() + channel));
}

const Cell& Pattern::at(int row, int channel) const {
    return cells.at(static_cast<size_t>(row * channels() + channel));
}

std::vector<uint8_t> write(const Module& m) {
    require(!m.orders.empty() && m.orders.size() <= 256,
            "song length " + std::to_string(m.orders.size()) + " (1..256 orders)");
    require(m.channels >= 1 && m.channels <= 32, "channel count " + std::to_string(m.channels) + " (1..32)");
    require(m.patterns.size() <= 256, "pattern count " + std::to_string(m.patterns.size()) + " (max 256)");
    require(m.instruments.size() <= 128, "instrument count " + std::to_string(m.instruments.size()) + " (max 128)");
    // The restart position must be an index into the order list.
    require(m.restart < m.orders.size(), "restart position " + std::to_string(m.restart) + " beyond the song");
    // Each order entry must name an existing pattern.
    for (uint8_t o : m.orders)
        require(o < m.patterns.size(), "order names pattern " + std::to_string(o) + " which does not exist");

    CBytes out;
    out.text("Extended Module: ", 17, ' ');
    out.text(m.name, 20, ' ');
    // The 0x1A byte follows the module name.
    out.u8(0x1a);
    out.text(m.tracker, 20, ' ');
    out.u16(0x0104);
    // Counts from this field through the order table: 4 + 8 × 2 + 256 = 276.
    out.u32(kHeaderSize);
    out.u16(static_cast<uint16_t>(m.orders.size()));
    out.u16(m.restart);
    out.u16(static_cast<uint16_t>(m.channels));
    out.u16(static_cast<uint16_t>(m.patterns.size()));
    out.u16(static_cast<uint16_t>(m.instruments.size()));
    out.u16(m.flags);
    out.u16(static_cast<uint16_t>(m.defaultSpeed));
    out.u16(static_cast<uint16_t>(m.defaultTempo));
    // The order table is always 256 bytes, with entries past the song length set to 0.
    for (size_t i = 0; i < 256; ++i)
        out.u8(i < m.orders.size() ? m.orders[i] : 0);

    for (size_t i = 0; i < m.patterns.size(); ++i)
        writePattern(out, m.patterns[i], m.channels, i);
    for (size_t i = 0; i < m.instruments.size(); ++i)
        writeInstrument(out, m.instruments[i], i);
    return std::move(out.data());
}

} // namespace xm
