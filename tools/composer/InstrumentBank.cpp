// See InstrumentBank.h.
#include "tools/composer/InstrumentBank.h"

#include "tools/composer/Dsp.h"
#include "tools/composer/Harmony.h"
#include "tools/composer/Params.h"
#include "tools/composer/Synth.h"
#include "tools/composer/TextFile.h"

#include <cmath>

namespace composer {

namespace {

// Hz of C4, the pitch a pitched sample must sound at when note 49 plays it.
constexpr double kMiddleC = 261.6255653005986; // C4 with A4 = 440 Hz
constexpr double kXmBaseRate = 8363.0;         // the rate at which an untuned sample plays C4

// Relative note and finetune that make the sample play as wanted: a pitched sample sounds at
// concert pitch, an unpitched one plays at its own rate on `note`.
void tune(xm::Sample& s, const SynthResult& r, int note) {
    // A pitched sample of middle C synthesised at 44100 frames per second needs 12 log2(44100 /
    // 8363), about 28.78 semitones: relative note 29, finetune about -28. An unpitched one on note
    // 49 at 8363 frames per second needs 0.
    double semitones;
    if (r.pitch > 0.0)
        semitones = 12.0 * dsp::log2(kMiddleC * r.rate / (kXmBaseRate * r.pitch));
    else
        semitones = 12.0 * dsp::log2(r.rate / kXmBaseRate) - (note - 49);
    int rel = static_cast<int>(std::nearbyint(semitones));
    int fine = static_cast<int>(std::nearbyint((semitones - rel) * 128.0));
    if (fine > 127) {
        ++rel;
        fine -= 128;
    }
    s.relativeNote = static_cast<int8_t>(rel);
    s.finetune = static_cast<int8_t>(fine);
}

// Clamping first keeps loud synthesis from overflowing; 1.0 becomes 32767 and -1.0 becomes -32767.
int16_t toPcm(double v) {
    const double scaled = dsp::clamp(v, -1.0, 1.0) * 32767.0;
    return static_cast<int16_t>(std::lround(scaled));
}

// Any other name throws, which the constructor turns into a failure on the vibrato line.
uint8_t vibratoType(const std::string& name) {
    if (name == "sine")
        return 0;
    if (name == "square")
        return 1;
    if (name == "rampdown")
        return 2;
    if (name == "rampup")
        return 3;
    throw std::invalid_argument("vibrato type must be sine, square, rampdown or rampup");
}

// words[0] is the keyword and is skipped. Flag 1 turns the envelope on, 2 marks a sustain point
// and 4 a loop: "envelope 0:64 10:32 20:0 sustain=1" gives three points and flags 3.
xm::Envelope parseEnvelope(const std::vector<std::string>& words) {
    xm::Envelope e;
    e.flags = 1;
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w.rfind("sustain=", 0) == 0) {
            e.sustain = static_cast<uint8_t>(parseInteger(w.substr(8)));
            e.flags |= 2;
        } else if (w.rfind("loop=", 0) == 0) {
            const std::vector<std::string> ab = splitString(w.substr(5), '-');
            if (ab.size() != 2)
                throw std::invalid_argument("loop=<first>-<last>");
            e.loopStart = static_cast<uint8_t>(parseInteger(ab[0]));
            e.loopEnd = static_cast<uint8_t>(parseInteger(ab[1]));
            e.flags |= 4;
        } else {
            const std::vector<std::string> xy = splitString(w, ':');
            if (xy.size() != 2)
                throw std::invalid_argument("envelope point '" + w + "' (tick:level)");
            const int x = parseInteger(xy[0]), y = parseInteger(xy[1]);
            // Ticks must strictly rise, so a repeated tick is refused as well as a falling one.
            if (y < 0 || y > 64 || x < 0 || (!e.points.empty() && x <= e.points.back().x))
                throw std::invalid_argument("envelope point '" + w + "': ticks must rise, levels 0..64");
            e.points.push_back({static_cast<uint16_t>(x), static_cast<uint16_t>(y)});
        }
    }
    // At least one point is required, which lets finish read points.front() and points.back()
    // without checking.
    if (e.points.empty() || e.points.size() > 12)
        throw std::invalid_argument("an envelope has 1..12 points");
    // Sustain counts points from 0: with three points it may be 0, 1 or 2.
    if ((e.flags & 2) && e.sustain >= e.points.size())
        throw std::invalid_argument("sustain names a point that does not exist");
    return e;
}

// A further sample of the instrument's sound, played from `firstNote` up, with some parameters changed.
struct Split {
    // XM note number from which this split's sample owns the keymap; each split's must exceed the
    // one before.
    int firstNote = 0;
    std::string name; // the first note as written
    // key=value words applied over the instrument's parameters in finish, one split at a time.
    std::vector<std::string> changes;
    // Points into the CTextFile's lines, so a split's errors are reported on its own line; valid
    // only while that file lives.
    const TextLine* line = nullptr;
};

// An instrument still being read, from its 'instrument' line up to the next one; finish
// synthesises it and adds it to the bank.
struct Pending {
    InstrumentInfo info;
    std::string kind;
    CParams params;
    std::vector<Split> splits;
    const TextLine* line = nullptr;
};

// Synthesises one sample of the instrument into s; returns what the synthesis reported.
SynthResult render(const CTextFile& file, const TextLine& line, const std::string& name, const std::string& kind,
                   CParams params, xm::Sample& s) {
    SynthResult r;
    try {
        // Synthesis errors are reported on the given line, with the instrument's name in front.
        r = synthesize(kind, params);
    } catch (const std::invalid_argument& e) {
        file.fail(line, "instrument " + name + ": " + e.what());
    }
    s.sixteenBit = r.sixteenBit;
    s.data.resize(r.data.size());
    for (size_t i = 0; i < r.data.size(); ++i)
        s.data[i] = toPcm(r.data[i]);
    // Loop fields are written only when the synthesis reports a loop; otherwise the sample keeps
    // whatever it already holds.
    if (r.loopLength > 0) {
        s.loopType = 1;
        s.loopStart = r.loopStart;
        s.loopLength = r.loopLength;
    }
    return r;
}

void finish(const CTextFile& file, Pending& p, std::vector<InstrumentInfo>& out) {
    if (p.kind.empty())
        file.fail(*p.line, "instrument " + p.info.name + " has no 'sound' line");
    xm::Sample& s = p.info.xm.samples.at(0);
    const SynthResult r = render(file, *p.line, p.info.name, p.kind, p.params, s);
    p.info.pitched = r.pitch > 0.0;
    // A looped sample holds its note until it is released, unless its envelope dies away by itself.
    const xm::Envelope& env = p.info.xm.volumeEnvelope;
    const bool envelope = (env.flags & 1) != 0;
    // Envelope 0:64 20:0 with no sustain point dies away, so even a looped sample is not
    // sustained; adding sustain=0 makes it sustained.
    const bool diesAway = envelope && !(env.flags & 2) && env.points.back().y == 0;
    p.info.sustained = r.loopLength > 0 && !diesAway;
    // A held sound that starts from silence leaves a gap at every new note: the envelope restarts at
    // level 0 and the old note is already gone.
    if (p.info.sustained && envelope && env.points.front().y == 0)
        file.fail(*p.line,
                  "instrument " + p.info.name +
                      " holds its notes, so its envelope must start above 0 (a new note would start from silence)");
    // When unset, the default note is 49 (C4); an unpitched sample is tuned to play at its own
    // rate on it.
    if (p.info.defaultNote == 0)
        p.info.defaultNote = 49;
    tune(s, r, p.info.defaultNote);
    // Each split takes the keymap from its first note up. A tone portamento keeps the sample it
    // started on, and players differ on whose tuning they then use: all samples must share one.
    for (const Split& split : p.splits) {
        // Changes go onto a copy, so each split starts from the instrument's own parameters, never
        // from the previous split's.
        CParams changed = p.params;
        for (const std::string& word : split.changes)
            changed.set(word);
        // The copy is made before push_back, which may reallocate; first and more are taken after
        // it so neither refers to freed storage.
        xm::Sample copy = p.info.xm.samples.front();
        p.info.xm.samples.push_back(copy);
        const xm::Sample& first = p.info.xm.samples.front();
        xm::Sample& more = p.info.xm.samples.back();
        // The copy keeps the first sample's volume, panning and loop settings; only its data is
        // dropped for render to refill.
        more.data.clear();
        const SynthResult rs = render(file, *split.line, p.info.name, p.kind, changed, more);
        tune(more, rs, p.info.defaultNote);
        more.name = p.info.name + " from " + split.name;
        // A split must be pitched and land on exactly the first sample's relative note and
        // finetune.
        if (more.relativeNote != first.relativeNote || more.finetune != first.finetune || rs.pitch <= 0.0)
            file.fail(*split.line,
                      "a split of " + p.info.name + " must keep the instrument's tuning (the same frames per cycle)");
        // Keymap index k holds note k + 1, so a split from C4 (49) takes indices 48 up; a later
        // split overwrites the top part, which is why splits must rise.
        for (size_t k = static_cast<size_t>(split.firstNote - 1); k < p.info.xm.keymap.size(); ++k)
            p.info.xm.keymap[k] = static_cast<uint8_t>(p.info.xm.samples.size() - 1);
    }
    // Numbers start at 1 in reading order; padFillSample indexes the module's instruments with
    // number - 1.
    p.info.number = static_cast<int>(out.size()) + 1;
    out.push_back(p.info);
}

} // namespace

// An 'instrument' line finishes the open instrument and starts another; every other line adds to
// the open one, and the last is finished after the loop.
CInstrumentBank::CInstrumentBank(const std::string& path) {
    const CTextFile file(path);
    Pending current;
    bool open = false;
    for (const TextLine& line : file.lines()) {
        const std::vector<std::string>& w = line.words;
        try {
            if (w[0] == "instrument") {
                if (open)
                    finish(file, current, mInstruments);
                if (w.size() != 2 || w[1].size() > 22)
                    file.fail(line, "expected 'instrument <name>' with a name of at most 22 characters");
                // Only finished instruments are searched, but finish has just added the previous
                // one, so a name repeated back to back is caught.
                for (const InstrumentInfo& i : mInstruments)
                    if (i.name == w[1])
                        file.fail(line, "instrument " + w[1] + " is defined twice");
                // Resetting drops the previous kind, parameters and splits; finish already copied
                // that instrument into mInstruments.
                current = Pending();
                current.info.name = w[1];
                current.info.xm.name = w[1];
                current.info.xm.samples.resize(1);
                current.info.xm.samples[0].name = w[1];
                current.line = &line;
                open = true;
                continue;
            }
            if (!open)
                file.fail(line, "expected 'instrument <name>' first");
            xm::Instrument& ins = current.info.xm;
            xm::Sample& s = ins.samples[0];
            if (w[0] == "sound") {
                if (w.size() < 2 || !current.kind.empty())
                    file.fail(line, "one 'sound <kind> key=value ...' line per instrument");
                current.kind = w[1];
                for (size_t i = 2; i < w.size(); ++i)
                    current.params.add(w[i]);
            } else if (w[0].find('=') != std::string::npos) {
                for (const std::string& word : w)
                    current.params.add(word);
            } else if (w[0] == "volume" && w.size() == 2) {
                // Out-of-range values are clamped, not refused: volume 80 becomes 64.
                s.volume = static_cast<uint8_t>(dsp::clamp(parseInteger(w[1]), 0, 64));
            } else if (w[0] == "pan" && w.size() == 2) {
                s.panning = static_cast<uint8_t>(dsp::clamp(parseInteger(w[1]), 0, 255));
            } else if (w[0] == "note" && w.size() == 2) {
                current.info.defaultNote = harmony::parseNote(w[1]);
            } else if (w[0] == "fadeout" && w.size() == 2) {
                ins.fadeout = static_cast<uint16_t>(dsp::clamp(parseInteger(w[1]), 0, 4095));
            } else if (w[0] == "envelope") {
                ins.volumeEnvelope = parseEnvelope(w);
            } else if (w[0] == "panning") {
                ins.panningEnvelope = parseEnvelope(w);
            } else if (w[0] == "vibrato") {
                CParams v;
                for (size_t i = 1; i < w.size(); ++i)
                    v.add(w[i]);
                ins.vibratoType = vibratoType(v.text("type", "sine"));
                ins.vibratoDepth = static_cast<uint8_t>(dsp::clamp(v.number("depth", 0), 0, 15));
                ins.vibratoRate = static_cast<uint8_t>(dsp::clamp(v.number("rate", 0), 0, 63));
                ins.vibratoSweep = static_cast<uint8_t>(dsp::clamp(v.number("sweep", 0), 0, 255));
                if (!v.unused().empty())
                    file.fail(line, "unknown vibrato parameter '" + *v.unused().begin() + "'");
            } else if (w[0] == "split" && w.size() >= 3) {
                Split split;
                split.firstNote = harmony::parseNote(w[1]);
                // Split notes must strictly rise so each split keeps the notes from its own first
                // note up to the next split's.
                if (!current.splits.empty() && split.firstNote <= current.splits.back().firstNote)
                    file.fail(line, "splits must rise");
                // A split at note 1 would take every key from the first sample.
                if (split.firstNote <= 1 || split.firstNote > 96)
                    file.fail(line, "a split starts above the lowest note and within the keymap");
                split.changes.assign(w.begin() + 2, w.end());
                split.name = w[1];
                split.line = &line;
                current.splits.push_back(split);
            } else if (w[0] == "fill" && w.size() == 1) {
                current.info.fill = true;
            } else {
                file.fail(line, "unknown instrument line '" + w[0] + "'");
            }
        } catch (const std::invalid_argument& e) {
            // An invalid_argument thrown while finishing the previous instrument lands here too,
            // and is reported against the 'instrument' line that closed it.
            file.fail(line, e.what());
        }
    }
    if (open)
        finish(file, current, mInstruments);
    if (mInstruments.empty())
        throw ScoreError(path + ": no instruments");
}

const InstrumentInfo& CInstrumentBank::find(const std::string& name) const {
    for (const InstrumentInfo& i : mInstruments)
        if (i.name == name)
            return i;
    throw std::invalid_argument("no instrument named '" + name + "'");
}

// Only the first instrument marked fill is padded, with bytes divided by the frame size zero
// frames appended to its first sample.
void CInstrumentBank::padFillSample(xm::Module& module, long bytes) const {
    for (const InstrumentInfo& i : mInstruments) {
        if (!i.fill)
            continue;
        xm::Sample& s = module.instruments.at(static_cast<size_t>(i.number - 1)).samples.at(0);
        // A 16-bit frame takes two bytes, so 6 bytes add 3 frames there while 5 bytes throw; an
        // 8-bit sample takes any count.
        const long frameBytes = s.sixteenBit ? 2 : 1;
        if (bytes < 0 || bytes % frameBytes != 0)
            throw std::runtime_error("cannot pad the fill sample of " + i.name + " by " + std::to_string(bytes) +
                                     " bytes" + (bytes < 0 ? ": the module is already too large" : ""));
        s.data.insert(s.data.end(), static_cast<size_t>(bytes / frameBytes), 0);
        return;
    }
    throw std::runtime_error("no instrument is marked 'fill'");
}

} // namespace composer
