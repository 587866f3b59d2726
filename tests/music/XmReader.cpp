// Field-by-field XM parser for the tests; see XmReader.h.
#include "tests/music/XmReader.h"

namespace xmtest {

namespace {

// Reads little-endian fields from a byte vector at a moving position; each read first checks that
// enough bytes remain and throws runtime_error naming the field and offset. It holds a reference,
// so the vector must outlive it.
class CCursor {
public:
    explicit CCursor(const std::vector<uint8_t>& bytes) : mBytes(bytes) {}

    // seek does not check, so a seek past the end leaves mPos beyond the size and the next read
    // throws here.
    void need(size_t n, const char* what) const {
        if (mPos + n > mBytes.size())
            throw std::runtime_error(std::string("XM ends inside ") + what + " at offset " + std::to_string(mPos));
    }
    uint8_t u8(const char* what) {
        need(1, what);
        return mBytes[mPos++];
    }
    uint16_t u16(const char* what) {
        need(2, what);
        // Low byte first: bytes 0x34, 0x12 give 0x1234.
        const uint16_t v = static_cast<uint16_t>(mBytes[mPos] | (mBytes[mPos + 1] << 8));
        mPos += 2;
        return v;
    }
    uint32_t u32(const char* what) {
        // The low half is read in its own statement because two reads inside one expression would
        // run in an unspecified order.
        const uint32_t lo = u16(what);
        return lo | (static_cast<uint32_t>(u16(what)) << 16);
    }
    std::string text(size_t n, const char* what) {
        need(n, what);
        std::string s(reinterpret_cast<const char*>(&mBytes[mPos]), n);
        mPos += n;
        return s;
    }
    void skip(size_t n, const char* what) {
        need(n, what);
        mPos += n;
    }
    size_t pos() const { return mPos; }
    void seek(size_t p) { mPos = p; }

private:
    const std::vector<uint8_t>& mBytes;
    size_t mPos = 0;
};

ReadPattern readPattern(CCursor& c, int channels) {
    ReadPattern p;
    const size_t start = c.pos();
    p.headerSize = c.u32("pattern header");
    c.u8("pattern packing type");
    p.rows = c.u16("pattern rows");
    p.packedSize = c.u16("pattern data size");
    // The header size counts from its own first byte, so seeking skips any header bytes beyond the
    // nine read.
    c.seek(start + p.headerSize);
    const size_t end = c.pos() + p.packedSize;
    p.cells.resize(static_cast<size_t>(p.rows) * static_cast<size_t>(channels));
    // With no packed data every cell keeps its zero values.
    if (p.packedSize == 0)
        return p; // an all-empty pattern
    for (ReadCell& cell : p.cells) {
        const uint8_t first = c.u8("pattern cell");
        uint8_t* fields[5] = {&cell.note, &cell.instrument, &cell.volume, &cell.effect, &cell.param};
        // A first byte with the top bit set is a mask whose bits 0-4 say which of note,
        // instrument, volume, effect and param follow; otherwise it is the note of a plain
        // five-byte cell. 0x80 alone is an empty cell in one byte, and 0x83 carries a note and an
        // instrument.
        if (first & 0x80) {
            for (int i = 0; i < 5; ++i)
                if (first & (1 << i))
                    *fields[i] = c.u8("pattern cell");
        } else {
            cell.note = first;
            for (int i = 1; i < 5; ++i)
                *fields[i] = c.u8("pattern cell");
        }
    }
    // Reading exactly rows times channels cells must end where the packed size says; any other end
    // throws.
    if (c.pos() != end)
        throw std::runtime_error("pattern data ends at offset " + std::to_string(c.pos()) + ", header says " +
                                 std::to_string(end));
    return p;
}

// Each stored value is a delta added to the previous decoded value, wrapping in the signed type;
// deltas 10, 246 in 8-bit decode to 10, 0. 8-bit values are multiplied by 256 so both widths share
// one scale.
void readSampleData(CCursor& c, ReadSample& s) {
    if (s.sixteenBit()) {
        int16_t v = 0;
        for (uint32_t i = 0; i < s.lengthBytes / 2; ++i) {
            v = static_cast<int16_t>(v + static_cast<int16_t>(c.u16("sample data")));
            s.frames.push_back(v);
        }
    } else {
        int8_t v = 0;
        for (uint32_t i = 0; i < s.lengthBytes; ++i) {
            v = static_cast<int8_t>(v + static_cast<int8_t>(c.u8("sample data")));
            s.frames.push_back(static_cast<int16_t>(v * 256));
        }
    }
}

ReadInstrument readInstrument(CCursor& c) {
    ReadInstrument ins;
    const size_t start = c.pos();
    ins.headerSize = c.u32("instrument header size");
    ins.name = c.text(22, "instrument name");
    c.u8("instrument type");
    const uint16_t sampleCount = c.u16("instrument sample count");
    // Only an instrument with samples has the extended header; envelope points, markers, panning
    // and vibrato are skipped unread.
    if (sampleCount > 0) {
        ins.sampleHeaderSize = c.u32("sample header size");
        for (int k = 0; k < 96; ++k)
            ins.keymap.push_back(c.u8("keymap"));
        c.skip(48 + 48, "envelopes");
        ins.volumePoints = c.u8("volume points");
        c.skip(7, "envelope markers");
        ins.volumeFlags = c.u8("volume envelope type");
        c.skip(5, "panning type and vibrato");
        ins.fadeout = c.u16("fadeout");
    }
    // Seeking by the stated header size skips any bytes beyond the fields read.
    c.seek(start + ins.headerSize);
    ins.samples.resize(sampleCount);
    for (ReadSample& s : ins.samples) {
        const size_t headerStart = c.pos();
        s.lengthBytes = c.u32("sample length");
        s.loopStartBytes = c.u32("sample loop start");
        s.loopLengthBytes = c.u32("sample loop length");
        s.volume = c.u8("sample volume");
        s.finetune = static_cast<int8_t>(c.u8("sample finetune"));
        s.type = c.u8("sample type");
        s.panning = c.u8("sample panning");
        s.relativeNote = static_cast<int8_t>(c.u8("sample relative note"));
        s.reserved = c.u8("sample packing");
        s.name = c.text(22, "sample name");
        // Each sample header is stepped by the size stored in the instrument, not by the 40 bytes
        // read.
        c.seek(headerStart + ins.sampleHeaderSize);
    }
    // All sample headers of an instrument come first, then each sample's data in the same order.
    for (ReadSample& s : ins.samples)
        readSampleData(c, s);
    return ins;
}

} // namespace

ReadModule readXm(const std::vector<uint8_t>& bytes) {
    CCursor c(bytes);
    ReadModule m;
    m.id = c.text(17, "ID text");
    m.name = c.text(20, "module name");
    m.marker = c.u8("0x1a marker");
    m.tracker = c.text(20, "tracker name");
    m.version = c.u16("version");
    const size_t headerStart = c.pos();
    m.headerSize = c.u32("header size");
    m.songLength = c.u16("song length");
    m.restart = c.u16("restart position");
    m.channels = c.u16("channel count");
    m.patternCount = c.u16("pattern count");
    m.instrumentCount = c.u16("instrument count");
    m.flags = c.u16("flags");
    m.defaultSpeed = c.u16("default speed");
    m.defaultTempo = c.u16("default tempo");
    // The order table holds 256 entries, so a longer song cannot be read from it.
    if (m.songLength > 256 || m.channels == 0 || m.channels > 64)
        throw std::runtime_error("XM header out of range: song length " + std::to_string(m.songLength) + ", channels " +
                                 std::to_string(m.channels));
    const std::string table = c.text(256, "order table");
    // Only the first songLength entries are kept; the rest of the table is padding.
    m.orders.assign(table.begin(), table.begin() + m.songLength);
    c.seek(headerStart + m.headerSize);
    for (int i = 0; i < m.patternCount; ++i)
        m.patterns.push_back(readPattern(c, m.channels));
    for (int i = 0; i < m.instrumentCount; ++i)
        m.instruments.push_back(readInstrument(c));
    // Where parsing stopped; the header test compares it with the file size.
    m.bytesRead = c.pos();
    return m;
}

} // namespace xmtest
