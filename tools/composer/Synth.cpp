// The synthesis kinds; see Synth.h. Every sound is built in doubles with the reproducible maths of
// Dsp.h. Loops are exact: the additive kind makes every partial complete a whole number of cycles
// in the loop, the noise kind crossfades its end into its start.
#include "tools/composer/Synth.h"

#include "tools/composer/Dsp.h"
#include "tools/composer/Random.h"

#include <algorithm>
#include <stdexcept>

namespace composer {

namespace {

using dsp::kTwoPi;

// Zavalishin's topology-preserving state-variable filter; cutoff may change every sample.
class CSvf {
public:
    void set(double cutoff, double q, double rate) {
        const double fc = dsp::clamp(cutoff, 10.0, rate * 0.49);
        mG = dsp::tangent(dsp::kPi * fc / rate);
        mK = 1.0 / (q > 0.05 ? q : 0.05);
    }
    // Returns low, band, high through the references.
    void run(double x, double& low, double& band, double& high) {
        high = (x - (mK + mG) * mS1 - mS2) / (1.0 + mG * (mK + mG));
        band = mG * high + mS1;
        mS1 = mG * high + band;
        low = mG * band + mS2;
        mS2 = mG * band + low;
    }
    double low(double x) {
        double l, b, h;
        run(x, l, b, h);
        return l;
    }
    double band(double x) {
        double l, b, h;
        run(x, l, b, h);
        return b;
    }
    double high(double x) {
        double l, b, h;
        run(x, l, b, h);
        return h;
    }

private:
    double mG = 0.0, mK = 1.0, mS1 = 0.0, mS2 = 0.0;
};

class COnePole {
public:
    COnePole(double cutoff, double rate) : mA(1.0 - dsp::exponent(-kTwoPi * cutoff / rate)) {}
    double low(double x) { return mY += mA * (x - mY); }
    double high(double x) { return x - low(x); }

private:
    double mA, mY = 0.0;
};

size_t frameCount(double seconds, double rate) {
    return static_cast<size_t>(seconds * rate + 0.5);
}

double attackDecay(double t, double attack, double hold, double decay) {
    if (t < attack)
        return t / attack;
    const double after = t - attack - hold;
    if (after <= 0.0 || decay <= 0.0)
        return 1.0;
    return dsp::exponent(-after / decay);
}

// A pitch-swept sine with a click and a noise layer: kicks, toms and impacts.
SynthResult drum(CParams& p, SynthResult r, CRandom& rng) {
    const double start = p.number("start", 150), end = p.number("end", 45), sweep = p.number("sweep", 0.04);
    const double decay = p.number("decay", 0.3), attack = p.number("attack", 0.001), hold = p.number("hold", 0.0);
    const double click = p.number("click", 0.3), clickDecay = p.number("clickdecay", 0.004);
    const double noise = p.number("noise", 0.0), noiseDecay = p.number("noisedecay", 0.05);
    const double drive = p.number("drive", 1.0);
    COnePole noiseTone(p.number("noisecolor", 3000), r.rate), clickTone(p.number("clickcolor", 6000), r.rate);
    double phase = 0.0;
    for (size_t i = 0; i < r.data.size(); ++i) {
        const double t = static_cast<double>(i) / r.rate;
        const double f = end + (start - end) * dsp::exponent(-t / sweep);
        phase += kTwoPi * f / r.rate;
        double x = dsp::sine(phase) * attackDecay(t, attack, hold, decay);
        x += click * clickTone.low(rng.bipolar()) * dsp::exponent(-t / clickDecay);
        x += noise * noiseTone.low(rng.bipolar()) * dsp::exponent(-t / noiseDecay);
        r.data[i] = dsp::hyperbolicTangent(drive * x);
    }
    return r;
}

// Two falling tones under band-limited noise.
SynthResult snare(CParams& p, SynthResult r, CRandom& rng) {
    const double tone1 = p.number("tone", 185), tone2 = p.number("tone2", 330);
    const double toneDecay = p.number("tonedecay", 0.05), toneLevel = p.number("tonelevel", 0.7);
    const double noiseDecay = p.number("noisedecay", 0.15), noiseLevel = p.number("noiselevel", 1.0);
    const double drop = p.number("drop", 1.4), drive = p.number("drive", 1.5);
    COnePole lowCut(p.number("lowcut", 900), r.rate);
    CSvf highCut; // two poles: the noise's top end is what makes a snare hiss
    highCut.set(p.number("highcut", 9000), 0.7, r.rate);
    double ph1 = 0.0, ph2 = 0.0;
    for (size_t i = 0; i < r.data.size(); ++i) {
        const double t = static_cast<double>(i) / r.rate;
        const double bend = 1.0 + (drop - 1.0) * dsp::exponent(-t / 0.012);
        ph1 += kTwoPi * tone1 * bend / r.rate;
        ph2 += kTwoPi * tone2 * bend / r.rate;
        const double tone = (dsp::sine(ph1) + 0.6 * dsp::sine(ph2)) * dsp::exponent(-t / toneDecay);
        const double n = highCut.low(lowCut.high(rng.bipolar())) * dsp::exponent(-t / noiseDecay);
        const double attack = t < 0.0008 ? t / 0.0008 : 1.0;
        r.data[i] = dsp::hyperbolicTangent(drive * attack * (toneLevel * tone + noiseLevel * n));
    }
    return r;
}

// A few quick noise bursts and a tail through a band-pass: the hand clap.
SynthResult clap(CParams& p, SynthResult r, CRandom& rng) {
    const int bursts = static_cast<int>(p.number("bursts", 4));
    const double spacing = p.number("spacing", 0.011), burstDecay = p.number("burstdecay", 0.007);
    const double decay = p.number("decay", 0.14);
    CSvf filter;
    filter.set(p.number("center", 1300), p.number("q", 1.4), r.rate);
    for (size_t i = 0; i < r.data.size(); ++i) {
        const double t = static_cast<double>(i) / r.rate;
        const int k = static_cast<int>(t / spacing);
        double env;
        if (k < bursts - 1)
            env = dsp::exponent(-(t - k * spacing) / burstDecay);
        else
            env = dsp::exponent(-(t - (bursts - 1) * spacing) / decay);
        r.data[i] = filter.band(rng.bipolar()) * env;
    }
    return r;
}

// Six detuned square waves (the classic metallic ratios) and noise, high-passed: hats and cymbals.
SynthResult metal(CParams& p, SynthResult r, CRandom& rng) {
    static const double kRatios[6] = {1.0, 1.4828, 1.8003, 2.5462, 2.6303, 3.8971};
    const double base = p.number("base", 205), tone = p.number("tone", 0.5);
    const double decay = p.number("decay", 0.05), attack = p.number("attack", 0.0004);
    const double tail = p.number("tail", 0.0), tailDecay = p.number("taildecay", 0.5);
    CSvf hp1, hp2, bp;
    hp1.set(p.number("cut", 7000), 0.7, r.rate);
    hp2.set(p.number("cut", 7000), 0.7, r.rate);
    bp.set(p.number("center", 10000), p.number("q", 0.8), r.rate);
    double phases[6] = {0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < r.data.size(); ++i) {
        const double t = static_cast<double>(i) / r.rate;
        double sq = 0.0;
        for (int k = 0; k < 6; ++k) {
            phases[k] += base * kRatios[k] / r.rate;
            phases[k] -= static_cast<int>(phases[k]);
            sq += phases[k] < 0.5 ? 1.0 : -1.0;
        }
        const double x = tone * sq / 6.0 + (1.0 - tone) * rng.bipolar();
        const double shaped = hp2.high(hp1.high(0.5 * x + 0.5 * bp.band(x)));
        const double env = (t < attack ? t / attack : 1.0) *
                           ((1.0 - tail) * dsp::exponent(-t / decay) + tail * dsp::exponent(-t / tailDecay));
        r.data[i] = shaped * env;
    }
    return r;
}

// Filtered noise with a sweeping or wobbling cutoff and a rise/decay envelope: shakers, risers,
// wind. With loop=1 the end is crossfaded into the start and the whole sample loops.
SynthResult noise(CParams& p, SynthResult r, CRandom& rng) {
    const std::string type = p.text("filter", "band");
    const double from = p.number("from", 1000), to = p.number("to", from), q = p.number("q", 1.0);
    const double attack = p.number("attack", 0.001), curve = p.number("curve", 1.0);
    const double hold = p.number("hold", 0.0), decay = p.number("decay", 0.0);
    const double wobble = p.number("wobble", 0.0), length = static_cast<double>(r.data.size()) / r.rate;
    const bool loop = p.number("loop", 0) != 0;
    const double xfade = loop ? p.number("xfade", 0.25) : 0.0;
    // Whole LFO cycles over the loop, so the cutoff also meets itself at the seam.
    const double cycles = static_cast<double>(static_cast<int>(p.number("wobblerate", 0.2) * length + 0.5));
    if (type != "low" && type != "band" && type != "high")
        throw std::invalid_argument("filter must be low, band or high, not '" + type + "'");
    const size_t extra = frameCount(xfade, r.rate);
    std::vector<double> out(r.data.size() + extra);
    CSvf filter;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / r.rate;
        const double sweep = from * dsp::pow2(dsp::log2(to / from) * dsp::clamp(t / length, 0.0, 1.0));
        const double cutoff = sweep * dsp::pow2(wobble * dsp::sine(kTwoPi * cycles * t / length));
        filter.set(cutoff, q, r.rate);
        double l, b, h;
        filter.run(rng.bipolar(), l, b, h);
        const double x = type == "low" ? l : (type == "band" ? b : h);
        double env = 1.0;
        if (t < attack)
            env = dsp::pow2(curve * dsp::log2(t / attack + 1e-9));
        else if (decay > 0.0 && t > attack + hold)
            env = dsp::exponent(-(t - attack - hold) / decay);
        out[i] = x * env;
    }
    for (size_t i = 0; i < r.data.size(); ++i)
        r.data[i] = out[i];
    if (loop) {
        // The part after the end is blended over the start, so the end runs on into the start.
        for (size_t i = 0; i < extra; ++i) {
            const double w = static_cast<double>(i) / static_cast<double>(extra);
            r.data[i] = w * out[i] + (1.0 - w) * out[r.data.size() + i];
        }
        r.loopStart = 0;
        r.loopLength = static_cast<uint32_t>(r.data.size());
    }
    return r;
}

// Detuned stacks of band-limited waves built partial by partial; each partial completes a whole
// number of cycles in the loop, so the sample loops without a seam. The spectrum can be shaped by a
// low-pass curve and by vowel-like formant peaks.
SynthResult additive(CParams& p, SynthResult r, CRandom& rng) {
    const std::string wave = p.text("wave", "saw");
    const int frames = static_cast<int>(p.number("frames", 22050));
    const int cycles = static_cast<int>(p.number("cycles", 131));
    const int voices = static_cast<int>(p.number("voices", 1)), spread = static_cast<int>(p.number("spread", 1));
    const double cutoff = p.number("cutoff", 0.0), slope = p.number("slope", 2.0);
    // The cutoff may open and close once over the loop (by `sweep` octaves each way): a held chord
    // then breathes in tone as well as level, and the loop still joins without a seam.
    const double sweep = p.number("sweep", 0.0);
    const double maxFreq = p.number("maxfreq", r.rate * 0.45);
    const double octave = p.number("octave", 0.0), sub = p.number("sub", 0.0);
    const double formants[3] = {p.number("f1", 0.0), p.number("f2", 0.0), p.number("f3", 0.0)};
    const double formantWidth = p.number("fwidth", 120.0), formantDepth = p.number("fdepth", 0.0);
    if (wave != "saw" && wave != "square" && wave != "triangle" && wave != "sine")
        throw std::invalid_argument("wave must be saw, square, triangle or sine, not '" + wave + "'");
    if (frames < 16 || cycles < 1 || voices < 1)
        throw std::invalid_argument("additive needs frames >= 16, cycles >= 1, voices >= 1");

    std::vector<double> table(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        table[static_cast<size_t>(i)] = dsp::sine(kTwoPi * i / frames);

    if (sweep != 0.0 && cutoff <= 0.0)
        throw std::invalid_argument("sweep needs a cutoff");
    std::vector<double> cutoffs;
    if (sweep != 0.0)
        for (int i = 0; i < frames; ++i)
            cutoffs.push_back(cutoff * dsp::pow2(sweep * table[static_cast<size_t>(i)]));
    const auto lowPass = [&](double f, double at) { return 1.0 / (1.0 + dsp::pow2(2.0 * slope * dsp::log2(f / at))); };

    r.data.assign(static_cast<size_t>(frames), 0.0);
    auto addVoice = [&](int voiceCycles, double gain) {
        const double f0 = voiceCycles * r.rate / frames;
        for (int h = 1; h * f0 < maxFreq && h * voiceCycles < frames / 2; ++h) {
            double a = 0.0;
            if (wave == "saw")
                a = 1.0 / h;
            else if (wave == "square")
                a = (h % 2) ? 1.0 / h : 0.0;
            else if (wave == "triangle")
                a = (h % 2) ? 1.0 / (h * h) : 0.0;
            else
                a = h == 1 ? 1.0 : 0.0;
            if (a == 0.0)
                continue;
            const double f = h * f0;
            if (cutoff > 0.0 && sweep == 0.0)
                a /= 1.0 + dsp::pow2(2.0 * slope * dsp::log2(f / cutoff));
            if (formantDepth > 0.0) {
                double peak = 0.0;
                for (double fc : formants)
                    if (fc > 0.0) {
                        const double d = (f - fc) / formantWidth;
                        peak += dsp::exponent(-0.5 * d * d);
                    }
                a *= (1.0 - formantDepth) + formantDepth * peak;
            }
            const int step = (h * voiceCycles) % frames;
            int index = static_cast<int>(rng.next() % static_cast<uint32_t>(frames)); // a random phase
            for (int i = 0; i < frames; ++i) {
                const double shaped = sweep == 0.0 ? a : a * lowPass(f, cutoffs[static_cast<size_t>(i)]);
                r.data[static_cast<size_t>(i)] += gain * shaped * table[static_cast<size_t>(index)];
                index += step;
                if (index >= frames)
                    index -= frames;
            }
        }
    };
    for (int v = 0; v < voices; ++v) {
        // 0, -1, +1, -2, +2 ... steps of `spread` cycles around the centre.
        const int k = (v + 1) / 2;
        addVoice(cycles + (v % 2 ? -k : k) * spread, 1.0);
    }
    if (octave > 0.0)
        addVoice(cycles * 2, octave);
    if (sub > 0.0) {
        if (cycles % 2)
            throw std::invalid_argument("sub needs an even cycle count");
        addVoice(cycles / 2, sub);
    }
    r.pitch = cycles * r.rate / frames;
    r.loopStart = 0;
    r.loopLength = static_cast<uint32_t>(frames);
    return r;
}

// Karplus-Strong string: a noise burst circulating through a delay line and a two-point average.
SynthResult pluck(CParams& p, SynthResult r, CRandom& rng) {
    const int period = static_cast<int>(p.number("period", 168));
    const double feedback = p.number("feedback", 0.996), bright = p.number("bright", 5000);
    const double blend = p.number("blend", 0.5);
    if (period < 2)
        throw std::invalid_argument("period must be at least 2 frames");
    std::vector<double> line(static_cast<size_t>(period));
    COnePole excite(bright, r.rate);
    double mean = 0.0;
    for (double& v : line)
        mean += (v = excite.low(rng.bipolar())) / period;
    // The loop keeps whatever DC the burst has for as long as the string rings: start without any.
    for (double& v : line)
        v -= mean;
    double last = 0.0;
    size_t pos = 0;
    for (double& out : r.data) {
        const double cur = line[pos];
        const double next = feedback * ((1.0 - blend) * cur + blend * last);
        last = cur;
        line[pos] = next;
        out = cur;
        pos = (pos + 1) % line.size();
    }
    // The averaging adds half a frame of delay per round trip.
    r.pitch = r.rate / (period + blend);
    return r;
}

// Two-operator FM with a decaying index: bells, e-piano tines, glassy hits.
SynthResult fm(CParams& p, SynthResult r, CRandom&) {
    const double pitch = p.number("pitch", 261.6256), ratio = p.number("ratio", 3.5);
    const double index = p.number("index", 2.0), indexDecay = p.number("indexdecay", 0.4);
    const double decay = p.number("decay", 1.0), attack = p.number("attack", 0.002);
    const double ratio2 = p.number("ratio2", 0.0), level2 = p.number("level2", 0.0);
    const double decay2 = p.number("decay2", decay);
    for (size_t i = 0; i < r.data.size(); ++i) {
        const double t = static_cast<double>(i) / r.rate;
        const double mod = index * dsp::exponent(-t / indexDecay) * dsp::sine(kTwoPi * pitch * ratio * t);
        double x = dsp::sine(kTwoPi * pitch * t + mod) * attackDecay(t, attack, 0.0, decay);
        if (level2 > 0.0)
            x += level2 * dsp::sine(kTwoPi * pitch * ratio2 * t) * attackDecay(t, attack, 0.0, decay2);
        r.data[i] = x;
    }
    r.pitch = pitch;
    return r;
}

// Turns a whole-sample loop so that it begins at a rising zero crossing: every note then starts
// without a click, and the loop stays seamless since it is only rotated. Of the crossings, the one
// whose next 10 ms are as loud as the loop on average: a note opens neither in a lull of its
// beating voices nor on their loudest peak.
void startAtZeroCrossing(SynthResult& r) {
    const std::vector<double>& d = r.data;
    const size_t window = std::max<size_t>(1, std::min(d.size(), frameCount(0.01, r.rate)));
    double mean = 0.0;
    for (double v : d)
        mean += v * v / static_cast<double>(d.size());
    size_t best = 0;
    double bestDistance = -1.0;
    for (size_t i = 0; i < d.size(); ++i) {
        if (!(d[(i + d.size() - 1) % d.size()] < 0.0 && d[i] >= 0.0))
            continue;
        double energy = 0.0;
        for (size_t k = 0; k < window; ++k)
            energy += d[(i + k) % d.size()] * d[(i + k) % d.size()] / static_cast<double>(window);
        const double distance = energy > mean ? energy - mean : mean - energy;
        if (bestDistance < 0.0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    std::rotate(r.data.begin(), r.data.begin() + static_cast<long>(best), r.data.end());
}

// A small Schroeder reverb (four damped combs, two all-passes) mixed in for one-shots.
void addReverb(std::vector<double>& data, double rate, double mix, double room, double size) {
    static const double kCombMs[4] = {29.7, 37.1, 41.1, 43.7};
    static const double kAllpassMs[2] = {5.0, 1.7};
    std::vector<double> wet(data.size(), 0.0);
    for (double ms : kCombMs) {
        std::vector<double> line(static_cast<size_t>(ms * size * rate / 1000.0) + 1, 0.0);
        size_t pos = 0;
        double damp = 0.0;
        for (size_t i = 0; i < data.size(); ++i) {
            const double out = line[pos];
            damp += 0.4 * (out - damp);
            line[pos] = data[i] + room * damp;
            pos = (pos + 1) % line.size();
            wet[i] += 0.25 * out;
        }
    }
    for (double ms : kAllpassMs) {
        std::vector<double> line(static_cast<size_t>(ms * size * rate / 1000.0) + 1, 0.0);
        size_t pos = 0;
        for (double& w : wet) {
            const double delayed = line[pos];
            const double in = w + 0.5 * delayed;
            line[pos] = in;
            w = delayed - 0.5 * in;
            pos = (pos + 1) % line.size();
        }
    }
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (1.0 - mix) * data[i] + mix * wet[i];
}

} // namespace

SynthResult synthesize(const std::string& kind, CParams& p) {
    SynthResult r;
    r.rate = p.number("rate", 44100);
    const int bits = static_cast<int>(p.number("bits", 16));
    if (bits != 8 && bits != 16)
        throw std::invalid_argument("bits must be 8 or 16");
    r.sixteenBit = bits == 16;
    if (r.rate < 2000 || r.rate > 96000)
        throw std::invalid_argument("rate must be 2000..96000");
    r.data.assign(frameCount(p.number("length", 0.5), r.rate), 0.0);
    CRandom rng(static_cast<uint32_t>(p.number("seed", 1)));

    if (kind == "drum")
        r = drum(p, r, rng);
    else if (kind == "snare")
        r = snare(p, r, rng);
    else if (kind == "clap")
        r = clap(p, r, rng);
    else if (kind == "metal")
        r = metal(p, r, rng);
    else if (kind == "noise")
        r = noise(p, r, rng);
    else if (kind == "additive")
        r = additive(p, r, rng);
    else if (kind == "pluck")
        r = pluck(p, r, rng);
    else if (kind == "fm")
        r = fm(p, r, rng);
    else
        throw std::invalid_argument("unknown synth kind '" + kind + "'");

    const bool looped = r.loopLength > 0;
    if (looped && (r.loopStart != 0 || r.loopLength != r.data.size()))
        throw std::invalid_argument("a loop covers the whole sample");
    if (looped)
        startAtZeroCrossing(r);
    const double reverb = p.number("reverb", 0.0);
    if (reverb > 0.0) {
        if (looped)
            throw std::invalid_argument("reverb is for one-shot sounds, not loops");
        addReverb(r.data, r.rate, reverb, p.number("room", 0.8), p.number("size", 1.0));
    }
    if (!looped) {
        const size_t fade = std::min(r.data.size(), frameCount(p.number("endfade", 0.005), r.rate));
        for (size_t i = 0; i < fade; ++i)
            r.data[r.data.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(fade);
    }
    if (p.number("reverse", 0) != 0) {
        if (looped)
            throw std::invalid_argument("reverse is for one-shot sounds");
        std::vector<double> flipped(r.data.rbegin(), r.data.rend());
        r.data.swap(flipped);
    }
    double peak = 0.0;
    for (double v : r.data)
        peak = std::max(peak, v < 0 ? -v : v);
    const double level = p.number("level", 0.97);
    if (peak > 0.0)
        for (double& v : r.data)
            v *= level / peak;

    const std::set<std::string> unused = p.unused();
    if (!unused.empty())
        throw std::invalid_argument("unknown parameter '" + *unused.begin() + "' for " + kind);
    return r;
}

} // namespace composer
