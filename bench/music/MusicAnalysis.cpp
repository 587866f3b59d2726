// music_analysis [module.xm]: renders the module (the demo's own by default) through libopenmpt,
// the whole mix and every channel alone, and prints what makes music feel alive or mechanical:
// level and tone of each order, repetition, harmony, rhythm, expression, the mix (presence of
// each voice, stereo, top end, DC, the ending), the lead against the rest of the mix, loudness and
// its jumps at order starts, the peaks in libopenmpt and (when built with it) libxmp, and what
// happens at note changes on held notes.
// It judges nothing: the figures are for people to compare. Exit code 1 when the module cannot be
// read.
#include "bench/music/Loudness.h"
#include "bench/music/ScoreFacts.h"
#include "bench/music/SongRender.h"
#include "bench/music/Spectrum.h"
#include "bench/music/StemFacts.h"
#include "bench/music/XmpRender.h"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace {

using namespace music;

// Reads an XM module, renders the full mix, and from it gets the order timeline that every later
// measurement reads. The score facts and per-channel stems are built from the module and that
// timeline. main then prints its sections in a fixed order, from order levels and repetition
// through harmony, rhythm and mix, to the lead, loudness, peaks in both players, note changes,
// samples and held tone. Order indices from kMainPart on are treated as the main part throughout.
// Any std::exception during rendering or analysis ends the run with exit code 1. kSounding is the
// level in dBFS below which a stem counts as silent in an order.
constexpr double kSounding = -60.0; // dBFS: a stem quieter than this in an order is not playing there
constexpr int kMainPart = 5;        // the order of the drop
// The demo's module carries its lead and the lead's echo on channels 18 and 19 and its choir on
// channels 15 to 17 (counted from 1).
const std::vector<int> kLeadChannels = {17, 18};
const std::vector<int> kChoirChannels = {14, 15, 16};
const std::vector<int> kPadChannels = {10, 11, 12, 13}; // the warm pad's four voices

// Takes a power ratio, so callers square amplitudes first, as with peak*peak. Ratios of zero,
// below 1e-20, or NaN all print -200 rather than minus infinity.
double db(double ratio) {
    return ratio > 1e-20 ? 10.0 * std::log10(ratio) : -200.0;
}

// Converts interleaved-frame counts, not sample counts, to seconds.
double seconds(size_t frames) {
    return static_cast<double>(frames) / kRate;
}

// Renders and analyses each channel alone on a small pool of threads. Each worker pulls the next
// channel index from a shared atomic counter, and the result goes into that channel's own slot of
// a vector sized in advance.
std::vector<StemFacts> renderStems(const std::vector<uint8_t>& module, const Stereo& mix, const SongTimeline& timeline,
                                   int channels) {
    // The vector is sized in advance, so threads write distinct elements and nothing reallocates;
    // no lock is needed.
    std::vector<StemFacts> out(static_cast<size_t>(channels));
    std::atomic<int> next{0};
    const auto work = [&]() {
        // The atomic fetch-and-increment gives each channel index to exactly one thread. A worker
        // stops once the counter reaches the channel count.
        for (int c = next++; c < channels; c = next++)
            out[static_cast<size_t>(c)] = analyseStem(mix, renderSolo(module, c, timeline.frames), timeline, c);
    };
    std::vector<std::thread> threads;
    // hardware_concurrency may report 0, so the pool holds at least one thread and at most eight.
    const unsigned count = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    for (unsigned i = 0; i < count; ++i)
        threads.emplace_back(work);
    for (std::thread& t : threads)
        t.join();
    return out;
}

// Where a tune is heard: 250 Hz to 4 kHz (bands 2 and 3), above the bass, below the hiss.
double tuneBand(const OrderEnergy& e) {
    return e.bands[2] + e.bands[3];
}

// The pitched channel that stands out most in an order, where tunes are heard: its level there
// against the rest of the mix.
std::pair<int, double> tuneOf(const CScoreFacts& facts, const std::vector<StemFacts>& stems, size_t order) {
    // The starting value of channel -1 at -200 dB is what returns when no pitched channel sounds
    // in the order; it prints as channel 0.
    std::pair<int, double> best{-1, -200.0};
    for (const StemFacts& s : stems) {
        const OrderEnergy& st = s.stem[order];
        // Unpitched channels are skipped, and so are channels under kSounding in this order.
        if (!facts.pitched(s.channel) || st.levelDb() < kSounding)
            continue;
        // This is the stem's 250 Hz-4 kHz energy against the rest of the mix in the same bands. A
        // stem twice as strong as the rest there scores +3.0 dB.
        const double level = db(tuneBand(st) / tuneBand(s.rest[order]));
        if (level > best.second)
            best = {s.channel, level};
    }
    return best;
}

// Prints one row per order and tracks the quietest and loudest order from kMainPart on. Earlier
// orders are printed but left out of the span.
void printOrders(const CScoreFacts& facts, const std::vector<OrderEnergy>& mix, const std::vector<StemFacts>& stems,
                 const SongTimeline& timeline) {
    std::printf(
        "\nLEVEL AND TONE PER ORDER (rms and peak in dBFS; width = side against mid, dB; bands: share of "
        "the order's energy, dB; tune: the pitched channel standing out most in 250-4k, against the rest of the mix "
        "there)\n");
    std::printf("order pat  start    rms   peak  width |");
    for (int b = 0; b < kBands; ++b)
        std::printf(" %7s", bandName(b));
    std::printf(" |  tune\n");
    double low = 1e9, high = -1e9;
    int quietest = 0, loudest = 0;
    for (size_t o = 0; o < mix.size(); ++o) {
        const OrderEnergy& e = mix[o];
        // The band total lets each band print as its share of the order. A band holding a quarter
        // of the energy prints -6.0.
        double total = 0.0;
        for (double v : e.bands)
            total += v;
        // Peak is an amplitude, so it is squared before db. Width is side energy against mid
        // energy.
        std::printf("%5zu %3d %6.1f %6.1f %6.1f %6.1f |", o, facts.patternOf(static_cast<int>(o)),
                    seconds(timeline.orderStart[o]), e.levelDb(), db(e.peak * e.peak), db(e.side / e.mid));
        for (double v : e.bands)
            std::printf(" %7.1f", db(v / total));
        const std::pair<int, double> tune = tuneOf(facts, stems, o);
        // Channels print counted from 1, the way the module's channels are named.
        std::printf(" | %2d %5.1f\n", tune.first + 1, tune.second);
        if (static_cast<int>(o) >= kMainPart && e.levelDb() < low) {
            low = e.levelDb();
            quietest = static_cast<int>(o);
        }
        if (static_cast<int>(o) >= kMainPart && e.levelDb() > high) {
            high = e.levelDb();
            loudest = static_cast<int>(o);
        }
    }
    std::printf("main part (orders %d on): levels span %.1f dB, quietest order %d (%.1f), loudest order %d (%.1f)\n",
                kMainPart, high - low, quietest, low, loudest, high);
}

// replays reports the replay count, seconds, share and longest run through its arguments.
void printRepetition(const CScoreFacts& facts) {
    int count = 0, run = 0, runStart = 0;
    double secs = 0.0, share = 0.0;
    facts.replays(count, secs, share, run, runStart);
    std::printf("\nREPETITION\n");
    std::printf("orders replaying an earlier pattern: %d, %.1f s = %.1f %% of the running time; longest run of "
                "replayed orders: %d (from order %d)\n",
                count, secs, 100.0 * share, run, runStart);
    std::printf("melodic phrases of 6 notes or more heard in several orders (rows and intervals exact):\n");
    const std::vector<Phrase> phrases = facts.returningPhrases(6);
    // This local lambda shadows the file's printOrders. It sums each listed order's length from
    // orderStart[o+1] - orderStart[o], so orderStart needs an entry past the last order.
    const auto printOrders = [&](const char* what, const std::vector<int>& orders) {
        double shared = 0.0;
        for (int o : orders)
            shared += seconds(facts.timeline().orderStart[static_cast<size_t>(o) + 1] -
                              facts.timeline().orderStart[static_cast<size_t>(o)]);
        std::printf("orders sharing a phrase of 6 notes or more (rows and intervals) %s: %zu, %.1f s =", what,
                    orders.size(), shared);
        // The share is taken against the whole rendered length, not only the main part.
        std::printf(" %.1f %%:", 100.0 * shared / seconds(facts.timeline().frames));
        for (int o : orders)
            std::printf(" %d", o);
        std::printf("\n");
    };
    printOrders("with another order", facts.ordersSharingAPhrase(6, false));
    printOrders("with an order of another pattern", facts.ordersSharingAPhrase(6, true));
    // At most eight phrases are listed.
    for (size_t i = 0; i < phrases.size() && i < 8; ++i) {
        const Phrase& p = phrases[i];
        std::printf("  %2zu orders, %2d notes, first on channel %2d: orders", p.orders.size(), p.notes,
                    p.firstChannel + 1);
        for (int o : p.orders)
            std::printf(" %d", o);
        std::printf("\n");
    }
}

void printHarmony(const CScoreFacts& facts) {
    // pitchClasses is read as twelve counts starting at C, so it must hold at least twelve
    // entries.
    static const char* const kNames[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
    std::printf("\nHARMONY\nnote strikes per pitch class:");
    const std::vector<int> pcs = facts.pitchClasses();
    for (int i = 0; i < 12; ++i)
        std::printf(" %s %d", kNames[i], pcs[static_cast<size_t>(i)]);
    std::printf("\nchord of each bar (the likeliest triad over all pitched voices, bass weighted):\n ");
    const std::vector<std::string> chords = facts.barChords();
    for (size_t i = 0; i < chords.size(); ++i)
        std::printf("%s%s", chords[i].c_str(), (i + 1) % 16 == 0 ? "\n " : " ");
    const std::vector<Progression> progressions = facts.progressions();
    int bars = 0;
    for (const Progression& p : progressions)
        bars += p.bars;
    std::printf("\nprogressions of an order, by bars:");
    // Up to six progressions are shown, each as its share of all bars summed over the
    // progressions.
    for (size_t i = 0; i < progressions.size() && i < 6; ++i)
        std::printf(" [%s] %.0f %%", progressions[i].chords.c_str(), 100.0 * progressions[i].bars / bars);
    // The summary takes the first two entries as the commonest and needs at least two of them.
    if (progressions.size() >= 2)
        std::printf("\nthe two commonest progressions make up %.0f %% of the bars; %zu different progressions\n",
                    100.0 * (progressions[0].bars + progressions[1].bars) / bars, progressions.size());
}

void printRhythm(const CScoreFacts& facts) {
    std::printf("\nRHYTHM AND DYNAMICS (pitched channels; a half-bar is 8 rows)\n");
    std::printf("chan half-bars rhythms commonest  share  on rows 0/3/6 | volumes commonest | accented orders, "
                "by the beat rule\n");
    // These totals add every pitched channel's accented orders, and those that the beat rule alone
    // explains.
    int accented = 0, byRule = 0;
    for (const VoiceRhythm& v : facts.rhythms()) {
        std::printf("%4d %9d %7d  %s %5.0f %% %9.0f %%     | %7d %7.0f %%  | %4d %4d\n", v.channel + 1, v.halfBars,
                    v.distinctRhythms, v.commonest.c_str(), 100.0 * v.commonestShare, 100.0 * v.onRows036,
                    v.distinctVolumes, 100.0 * v.commonestVolumeShare, v.accentedOrders, v.beatRuleOrders);
        accented += v.accentedOrders;
        byRule += v.beatRuleOrders;
    }
    std::printf("channel-orders with accents: %d, %d of them louder on the beat by rule alone\n", accented, byRule);
    const std::vector<Skeleton> beats = facts.beatSkeletons(0, 1, kMainPart);
    int bars = 0;
    for (const Skeleton& b : beats)
        bars += b.bars;
    std::printf("\nBEAT (kick K and snare S in each bar with drums from order %d on; snare ghosts under volume 40 "
                "left out): %d bars, %zu skeletons\n",
                kMainPart, bars, beats.size());
    // max(1, bars) keeps the percentage defined when no bar has drums from kMainPart on.
    for (size_t i = 0; i < beats.size() && i < 6; ++i)
        std::printf("  %s %3d bars (%.0f %%)\n", beats[i].hits.c_str(), beats[i].bars,
                    100.0 * beats[i].bars / std::max(1, bars));
    std::printf("\nEXPRESSION (effects over the played song; Exy by sub-command)\n");
    for (const auto& kv : facts.effectCounts())
        std::printf("  %-16s %5d\n", kv.first.c_str(), kv.second);
}

void printMix(const CScoreFacts& facts, const std::vector<OrderEnergy>& mix, const std::vector<StemFacts>& stems,
              const Stereo& audio) {
    std::printf("\nMIX (over the orders where a channel sounds: its level against the rest of the mix, broadband "
                "and in 1k-4k; balance = left against right)\n");
    std::printf("chan orders  level  worst (order) | 1k-4k  worst (order) | balance  DC (of full scale)\n");
    double highMix = 0.0;
    // The mix's energy above 8 kHz over the main part is the denominator for each channel's share
    // of it.
    for (size_t o = kMainPart; o < mix.size(); ++o)
        highMix += mix[o].bands[5] + mix[o].bands[6];
    std::vector<std::pair<double, int>> highShare;
    double worstDc = 0.0;
    int worstDcChannel = 0;
    for (const StemFacts& s : stems) {
        int orders = 0;
        // Level, presence, balance and DC accumulate only over orders where the stem sounds. The
        // high-band energy collects every main-part order before that check.
        double level = 0.0, presence = 0.0, worst = 1e9, worstPresence = 1e9, left = 0.0, right = 0.0, sum = 0.0,
               frames = 0.0, high = 0.0;
        int worstOrder = 0, worstPresenceOrder = 0;
        for (size_t o = 0; o < s.stem.size(); ++o) {
            const OrderEnergy& st = s.stem[o];
            const OrderEnergy& re = s.rest[o];
            if (o >= static_cast<size_t>(kMainPart))
                high += st.bands[5] + st.bands[6];
            if (st.levelDb() < kSounding)
                continue;
            ++orders;
            // l is the stem's total energy against the rest of the mix. p is the same in band 3,
            // the 1k-4k band named in the header.
            const double l = db(st.energy() / re.energy()), p = db(st.bands[3] / re.bands[3]);
            level += l;
            presence += p;
            if (l < worst) {
                worst = l;
                worstOrder = static_cast<int>(o);
            }
            if (p < worstPresence) {
                worstPresence = p;
                worstPresenceOrder = static_cast<int>(o);
            }
            left += st.left;
            right += st.right;
            sum += st.sum;
            frames += st.frames;
        }
        // Pushed before the silent-channel skip, so a channel that never reaches kSounding still
        // appears in the high-band ranking. If the mix has no high energy, the share is 0.
        highShare.push_back({highMix > 0.0 ? high / highMix : 0.0, s.channel});
        if (orders == 0)
            continue;
        // DC is the mean sample value over the orders where the stem sounds. The comparison below
        // is by magnitude, but the sign is kept for printing.
        const double dc = sum / frames;
        if (std::fabs(dc) > std::fabs(worstDc)) {
            worstDc = dc;
            worstDcChannel = s.channel;
        }
        std::printf("%4d %6d %6.1f %6.1f (%2d)    | %5.1f %6.1f (%2d)    | %6.1f  %+.4f%s\n", s.channel + 1, orders,
                    level / orders, worst, worstOrder, presence / orders, worstPresence, worstPresenceOrder,
                    db(left / right), dc, facts.pitched(s.channel) ? "" : "  (unpitched)");
    }
    // Sorting through reverse iterators orders by share, largest first. Ties go to the higher
    // channel.
    std::sort(highShare.rbegin(), highShare.rend());
    std::printf("energy above 8 kHz in the main part, by channel:");
    for (size_t i = 0; i < 4 && i < highShare.size(); ++i)
        std::printf(" channel %d %.0f %%", highShare[i].second + 1, 100.0 * highShare[i].first);
    double mixSum = 0.0, mixFrames = 0.0;
    for (const OrderEnergy& e : mix) {
        mixSum += e.sum;
        mixFrames += e.frames;
    }
    std::printf("\nDC: the mix %+.5f of full scale; the largest in a stem %+.4f (channel %d)\n", mixSum / mixFrames,
                worstDc, worstDcChannel + 1);
    // This is the mean square of the last n frames over both channels, in dBFS. n is clamped to
    // the song's length; 0.05 s at 44.1 kHz is 2205 frames.
    const auto tailDb = [&](double secs) {
        const size_t frames = audio.size() / 2, n = std::min(frames, static_cast<size_t>(secs * kRate));
        double e = 0.0;
        for (size_t i = 2 * (frames - n); i < audio.size(); ++i)
            e += static_cast<double>(audio[i]) * audio[i];
        return db(e / (2.0 * static_cast<double>(n)));
    };
    std::printf("ending: the last 50 ms at %.1f dBFS, the last 0.5 s at %.1f dBFS\n", tailDb(0.05), tailDb(0.5));
    // How the last chord behaves: held flat, then faded, or ringing down from its strike.
    std::printf("the last 3.2 s in steps of 0.4 s (dBFS):");
    // Steps are 0.4 s (17640 frames at 44.1 kHz). The windows run from k=8, the oldest, down to
    // the final 0.4 s. Nothing is printed for a song under 3.2 s.
    const size_t frames = audio.size() / 2, step = static_cast<size_t>(kRate) * 2 / 5;
    for (size_t k = 8; k > 0 && frames >= 8 * step; --k) {
        double e = 0.0;
        for (size_t i = 2 * (frames - k * step); i < 2 * (frames - (k - 1) * step); ++i)
            e += static_cast<double>(audio[i]) * audio[i];
        std::printf(" %.1f", db(e / (2.0 * static_cast<double>(step))));
    }
    std::printf("\n");
}

// The lead (with its echo) against everything else at 1-4 kHz, where a tune is heard, in every order
// it plays, and the choir's share of that band beside it.
void printLead(const CScoreFacts& facts, const std::vector<OrderEnergy>& mix, const std::vector<StemFacts>& stems,
               const Stereo& mixAudio, const Stereo& lead, const Stereo& choir, const SongTimeline& timeline) {
    // rest is measured from the mix with the lead render passed in, and is what the lead is
    // compared against. The lead and choir are measured alone.
    const std::vector<OrderEnergy> leadEnergy = orderEnergies(lead, nullptr, timeline),
                                   rest = orderEnergies(mixAudio, &lead, timeline),
                                   choirEnergy = orderEnergies(choir, nullptr, timeline);
    // Notes are counted on the first lead channel only. An order where only the echo channel plays
    // is skipped below.
    std::vector<int> notes(mix.size(), 0);
    for (const NoteStrike& s : facts.strikes())
        if (s.channel == kLeadChannels[0])
            ++notes[static_cast<size_t>(s.order)];
    std::printf("\nLEAD (channels %d and %d) AGAINST THE REST OF THE MIX AT 1k-4k, per order it plays notes in "
                "(dB; shares of the mix's 1k-4k energy)\n",
                kLeadChannels[0] + 1, kLeadChannels[1] + 1);
    std::printf("order pat notes  lead-rest  lead share  choir share | the other channels filling the band most\n");
    int under = 0, played = 0;
    double worst = 1e9;
    int worstOrder = -1;
    for (size_t o = 0; o < mix.size(); ++o) {
        if (notes[o] == 0)
            continue;
        // relative compares the lead with the rest of the mix in band 3. The printed shares divide
        // by the whole mix's band-3 energy.
        const double band = mix[o].bands[3], relative = db(leadEnergy[o].bands[3] / rest[o].bands[3]);
        std::printf("%5zu %3d %5d %9.1f %9.0f %% %10.0f %% |", o, facts.patternOf(static_cast<int>(o)), notes[o],
                    relative, 100.0 * leadEnergy[o].bands[3] / band, 100.0 * choirEnergy[o].bands[3] / band);
        std::vector<std::pair<double, int>> others;
        for (const StemFacts& st : stems)
            if (std::find(kLeadChannels.begin(), kLeadChannels.end(), st.channel) == kLeadChannels.end())
                others.push_back({st.stem[o].bands[3] / band, st.channel});
        std::sort(others.rbegin(), others.rend());
        for (size_t i = 0; i < 3 && i < others.size(); ++i)
            std::printf(" %d: %.0f %%", others[i].second + 1, 100.0 * others[i].first);
        std::printf("\n");
        ++played;
        // under counts the orders where the lead is quieter than everything else at 1k-4k.
        if (relative < 0.0)
            ++under;
        if (relative < worst) {
            worst = relative;
            worstOrder = static_cast<int>(o);
        }
    }
    std::printf("the lead plays in %d orders, under the rest of the mix in %d; lowest %.1f dB (order %d)\n", played,
                under, worst, worstOrder);
}

// K-weighted loudness of each order, and how it jumps at the order's start: the 2 s after against
// the 2 s before.
void printLoudness(const Stereo& weighted, const SongTimeline& timeline) {
    // At 44.1 kHz this is 88200 frames.
    const size_t twoSeconds = 2 * static_cast<size_t>(kRate);
    std::printf("\nLOUDNESS (K-weighted, BS.1770): the song integrated %.1f LUFS\n", integratedLoudness(weighted));
    std::printf("order  start   LUFS | 2 s before  2 s after   jump\n");
    double loudest = -1e9, second = -1e9;
    int loudestOrder = -1;
    // The loop runs over consecutive pairs of order starts, so the last entry of orderStart marks
    // the end of the final order.
    for (size_t o = 0; o + 1 < timeline.orderStart.size(); ++o) {
        const size_t at = timeline.orderStart[o];
        const double level = loudness(weighted, at, timeline.orderStart[o + 1]);
        std::printf("%5zu %6.1f %6.1f |", o, seconds(at), level);
        if (o > 0) {
            // The window before is clamped at the song's start. The window after is clamped by
            // meanSquare at the song's end. Going from -14 LUFS before to -10 after prints +4.0.
            const double before = loudness(weighted, at > twoSeconds ? at - twoSeconds : 0, at),
                         after = loudness(weighted, at, at + twoSeconds);
            std::printf(" %10.1f %10.1f %+6.1f", before, after, after - before);
        }
        std::printf("\n");
        if (static_cast<int>(o) < kMainPart)
            continue;
        // The loudest and runner-up are kept among main-part orders. An order tying the loudest
        // becomes the runner-up, giving a gap of 0.0.
        if (level > loudest) {
            second = loudest;
            loudest = level;
            loudestOrder = static_cast<int>(o);
        } else if (level > second) {
            second = level;
        }
    }
    std::printf("main part: loudest order %d at %.1f LUFS, %.1f LU above the next loudest\n", loudestOrder, loudest,
                loudest - second);
}

// The peak of a render, the places (apart by 50 ms or more) over -1 dBFS and within 0.1 dB of full
// scale, the level of the main part and the integrated loudness.
void printPeaks(const char* player, const Stereo& audio, const SongTimeline& timeline) {
    // These are amplitude thresholds, compared with the absolute value of each sample on either
    // channel.
    constexpr double kHot = 0.8913, kFull = 0.9886; // -1 dBFS, -0.1 dBFS
    double peak = 0.0, sum = 0.0;
    int hot = 0, full = 0;
    size_t lastHot = 0, lastFull = 0, count = 0, peakFrame = 0;
    std::vector<int> hotOrders;
    // apart is 50 ms, 2205 frames at 44.1 kHz.
    const size_t main = timeline.orderStart[static_cast<size_t>(kMainPart)], apart = static_cast<size_t>(kRate) / 20;
    for (size_t i = 0; i < audio.size(); ++i) {
        const double v = std::fabs(static_cast<double>(audio[i]));
        // The interleaved sample index halved is the frame, so left and right share a frame
        // number.
        const size_t frame = i / 2;
        if (v > peak) {
            peak = v;
            peakFrame = frame;
        }
        if (v >= kHot) {
            // A new place is counted only after more than apart frames since the last hot frame.
            // lastHot moves on every hot sample, so a long loud stretch counts once. With hot
            // frames at 1000, 2000 and 5000: 2000 is within 2205 of 1000, while 5000 is past 4205,
            // giving two places.
            if (hot == 0 || frame > lastHot + apart) {
                ++hot;
                const int order = timeline.orderAt(frame);
                if (std::find(hotOrders.begin(), hotOrders.end(), order) == hotOrders.end())
                    hotOrders.push_back(order);
            }
            lastHot = frame;
        }
        if (v >= kFull) {
            if (full == 0 || frame > lastFull + apart)
                ++full;
            lastFull = frame;
        }
        // The main-part rms covers every sample from the start of order kMainPart to the end.
        // max(count, 1) avoids dividing by zero.
        if (frame >= main) {
            sum += v * v;
            ++count;
        }
    }
    std::printf("%-11s peak %6.2f dBFS (at %.2f s, order %d); %d places over -1 dBFS, %d within 0.1 dB of full "
                "scale; main part %.1f dBFS rms, %.1f LUFS integrated\n",
                player, db(peak * peak), seconds(peakFrame), timeline.orderAt(peakFrame), hot, full,
                db(sum / static_cast<double>(std::max<size_t>(count, 1))), integratedLoudness(kWeighted(audio)));
    if (!hotOrders.empty()) {
        std::printf("%-11s orders with places over -1 dBFS:", "");
        for (int o : hotOrders)
            std::printf(" %d", o);
        std::printf("\n");
    }
}

void printNoteChanges(const CScoreFacts& facts, const std::vector<StemFacts>& stems) {
    std::printf("\nNOTE CHANGES (a new note over one still sounding; hole: >10 dB under the level before, 5 ms or "
                "more; attack: the 100 ms after against the 100 ms before)\n");
    std::printf("chan changes holes  mean hole  attack | restarting the sample, and its envelopes too\n");
    const std::vector<NoteStrike> strikes = facts.strikes();
    int changes = 0, holes = 0;
    double holeMs = 0.0;
    for (const StemFacts& s : stems) {
        // f.holeMs is a per-channel mean, so it is multiplied by the hole count to build a total
        // across channels. Two holes of 6 ms and one of 9 ms give (12+9)/3 = 7.0 ms.
        const NoteChangeFacts f = noteChanges(s.envelope, strikes, s.channel);
        if (f.changes == 0)
            continue;
        std::printf("%4d %7d %5d %7.1f ms %5.1f dB | %7d %7d\n", s.channel + 1, f.changes, f.holes, f.holeMs,
                    f.attackDb, f.sampleRestarts, f.envelopeRestarts);
        changes += f.changes;
        holes += f.holes;
        holeMs += f.holeMs * f.holes;
    }
    std::printf("all channels: %d note changes, %d with a hole, mean hole %.1f ms\n", changes, holes,
                holes ? holeMs / holes : 0.0);
}

// Whether a held sound moves in tone while it holds: its brightness (1k-4k against 250-1k, dB) in
// each window between two strikes on its channels, where it sounds within 10 dB of its loudest
// there; the spread (max - min) over every hold of five windows or more (about half a second).
void printTone(const char* name, const Stereo& stem, const std::vector<int>& channels, const CScoreFacts& facts) {
    // Strikes on any of the given channels bound the holds.
    std::vector<size_t> strikes;
    for (const NoteStrike& s : facts.strikes())
        if (std::find(channels.begin(), channels.end(), s.channel) != channels.end())
            strikes.push_back(s.frame);
    // The stem's end is added as a final boundary, so the last hold runs to the song's end.
    // Sorting is needed because the strikes come from several channels.
    strikes.push_back(stem.size() / 2);
    std::sort(strikes.begin(), strikes.end());
    CSpectrum spectrum;
    std::vector<float> mono(CSpectrum::kSize);
    std::vector<double> spreads;
    for (size_t k = 0; k + 1 < strikes.size(); ++k) {
        std::vector<std::pair<double, double>> windows; // energy, brightness
        // Windows start one hop after a strike, leaving the attack out. Each window must end at or
        // before the next strike.
        for (size_t f = strikes[k] + CSpectrum::kHop; f + CSpectrum::kSize <= strikes[k + 1]; f += CSpectrum::kHop) {
            for (size_t i = 0; i < CSpectrum::kSize; ++i)
                mono[i] = 0.5f * (stem[2 * (f + i)] + stem[2 * (f + i) + 1]);
            BandEnergy e{};
            spectrum.addWindow(mono, e);
            double all = 0.0;
            for (double v : e)
                all += v;
            windows.push_back({all, db(e[3] / e[2])});
        }
        // Holds with fewer than five windows are too short to judge and are skipped.
        if (windows.size() < 5)
            continue;
        double loudest = 0.0;
        for (const auto& w : windows)
            loudest = std::max(loudest, w.first);
        // The loudest window's energy divided by the window size gives a mean power. A hold under
        // kSounding there is skipped as not sounding.
        if (db(loudest / CSpectrum::kSize) < kSounding)
            continue;
        double low = 1e9, high = -1e9;
        for (const auto& w : windows)
            if (w.first > loudest * 0.1) {
                low = std::min(low, w.second);
                high = std::max(high, w.second);
            }
        spreads.push_back(high - low);
    }
    if (spreads.empty())
        return;
    // Sorted, the median and quartiles are read at size/2, size/4 and 3*size/4. With 9 holds these
    // are indices 4, 2 and 6.
    std::sort(spreads.begin(), spreads.end());
    std::printf("%-6s brightness (1k-4k against 250-1k) moves %.1f dB within a held chord (median of %zu holds; "
                "quartiles %.1f and %.1f dB)\n",
                name, spreads[spreads.size() / 2], spreads.size(), spreads[spreads.size() / 4],
                spreads[spreads.size() * 3 / 4]);
}

// How many samples the instruments hold: an instrument sampled per register names its further
// samples after the note they start on ("ChoirPad from A4").
void printSamples(const std::vector<uint8_t>& module) {
    // openmpt::module throws on data it cannot load. That is caught in main, which then exits with
    // 1.
    const openmpt::module m(module);
    const std::vector<std::string> samples = m.get_sample_names();
    std::printf("\nSAMPLES: %zu for %d instruments; samples per register:", samples.size(), m.get_num_instruments());
    // Only names containing " from " are listed: the further samples of an instrument sampled per
    // register.
    for (const std::string& name : samples)
        if (name.find(" from ") != std::string::npos)
            std::printf(" [%s]", name.c_str());
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : std::string(MUSIC_SOURCE_DIR) + "/resources/music.xm";
    std::ifstream in(path, std::ios::binary);
    // The whole file is read as raw bytes.
    const std::vector<uint8_t> module{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that failed to open leaves the stream failed without reaching end of file, so it is
    // reported and the program exits with 1. A fully read file ends at eof and passes.
    if (!in.eof() && !in.good()) {
        std::fprintf(stderr, "music_analysis: cannot read %s\n", path.c_str());
        return 1;
    }
    try {
        SongTimeline timeline;
        const Stereo mix = renderMix(module, timeline);
        // A render of all zeros is thrown to the catch below, which exits with 1 instead of
        // printing meaningless figures.
        if (std::all_of(mix.begin(), mix.end(), [](float v) { return v == 0.0f; }))
            throw std::runtime_error("it plays no sound at all: a damaged or empty module, nothing to measure");
        const CScoreFacts facts(module, timeline);
        std::printf("%s: %zu bytes, %d orders, %d channels, %.2f s rendered at %d Hz\n", path.c_str(), module.size(),
                    facts.orders(), facts.channels(), seconds(timeline.frames), kRate);
        const std::vector<OrderEnergy> mixEnergy = orderEnergies(mix, nullptr, timeline);
        // This needs the channel count from the score facts, so it comes after them. It renders
        // every channel alone on several threads.
        const std::vector<StemFacts> stems = renderStems(module, mix, timeline, facts.channels());
        printOrders(facts, mixEnergy, stems, timeline);
        printRepetition(facts);
        printHarmony(facts);
        printRhythm(facts);
        printMix(facts, mixEnergy, stems, mix);
        printLead(facts, mixEnergy, stems, mix, renderChannels(module, kLeadChannels, timeline.frames),
                  renderChannels(module, kChoirChannels, timeline.frames), timeline);
        printLoudness(kWeighted(mix), timeline);
        std::printf("\nPEAKS IN BOTH PLAYERS\n");
        printPeaks("libopenmpt", mix, timeline);
        Stereo xmp;
        // When renderXmp returns false, the libxmp row is replaced by a note.
        if (renderXmp(module, xmp))
            printPeaks("libxmp", xmp, timeline);
        else
            std::printf("libxmp      not measured: the analysis was built without libxmp (libxmp-dev)\n");
        printNoteChanges(facts, stems);
        printSamples(module);
        std::printf("\nHELD SOUNDS' TONE\n");
        printTone("pad", renderChannels(module, kPadChannels, timeline.frames), kPadChannels, facts);
        printTone("choir", renderChannels(module, kChoirChannels, timeline.frames), kChoirChannels, facts);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "music_analysis: %s: %s\n", path.c_str(), e.what());
        return 1;
    }
    return 0;
}
