// See ScoreFacts.h.
#include "bench/music/ScoreFacts.h"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <stdexcept>

namespace music {

namespace {

// Indexed by (note - 1) % 12, so note 1 names "C" and note 13, an octave up, names "C" again.
const char* const kPitchNames[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};

// An empty formatted string gives ' ', which the callers treat like '.' as "no effect".
char firstChar(const std::string& s) {
    return s.empty() ? ' ' : s[0];
}

// The major or minor triad whose tones carry the most weight; ties go to the heavier root.
std::string likeliestTriad(const std::array<double, 12>& weight) {
    // Because best starts at 0 and only a strictly higher score replaces it, an all-zero weight
    // array (no pitched channel sounding in the bar) returns "-".
    double best = 0.0;
    std::string name = "-";
    for (int root = 0; root < 12; ++root)
        for (int minor = 0; minor < 2; ++minor) {
            // Example: root 9 minor gives third (9 + 3) % 12 = 0 and fifth 16 % 12 = 4.
            const int third = (root + (minor ? 3 : 4)) % 12, fifth = (root + 7) % 12;
            // Example: with C and E weighing 2 and G and A weighing 1, C major scores 2*1.001 + 2
            // + 1 = 5.002 and A minor scores 1*1.001 + 2 + 2 = 5.001, so C wins.
            const double score = weight[static_cast<size_t>(root)] * 1.001 + weight[static_cast<size_t>(third)] +
                                 weight[static_cast<size_t>(fifth)];
            // Exactly equal scores keep the first triad tried: the lower root, and major before
            // minor.
            if (score > best) {
                best = score;
                name = std::string(kPitchNames[root]) + (minor ? "m" : "");
            }
        }
    return name;
}

} // namespace

int ScoreCell::delay() const {
    // The high nibble of an E effect selects the sub-command and the low nibble is the tick count;
    // for example, param 0xD3 gives 3.
    return effect == 'E' && (param >> 4) == 0xD ? (param & 15) : 0;
}

CScoreFacts::CScoreFacts(const std::vector<uint8_t>& bytes, const SongTimeline& timeline) : mTimeline(timeline) {
    std::unique_ptr<openmpt::module> module;
    try {
        // Any exception from parsing the bytes is rethrown as std::runtime_error, as the header
        // promises.
        module = std::make_unique<openmpt::module>(bytes);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("libopenmpt cannot read the module: ") + e.what());
    }
    // One channel count serves every pattern; each order's cells are stored as rows times this
    // count.
    mChannels = module->get_num_channels();
    // Distinct note numbers per channel over the whole song; mPitched is decided only after every
    // order has been read.
    std::vector<std::set<int>> pitches(static_cast<size_t>(mChannels));
    // Walks the order list rather than the patterns, so a pattern played at several orders is
    // copied once per order and every index into mCells is an order index.
    for (int o = 0; o < module->get_num_orders(); ++o) {
        const int p = module->get_order_pattern(o);
        // mPatterns[o] is the pattern order o plays; replays and patternOf compare these numbers.
        mPatterns.push_back(p);
        std::vector<ScoreCell> cells;
        for (int r = 0; r < module->get_pattern_num_rows(p); ++r)
            for (int c = 0; c < mChannels; ++c) {
                ScoreCell s;
                s.note = module->get_pattern_row_channel_command(p, r, c, openmpt::module::command_note);
                s.instrument = module->get_pattern_row_channel_command(p, r, c, openmpt::module::command_instrument);
                s.volume = module->get_pattern_row_channel_command(p, r, c, openmpt::module::command_volume);
                s.param = module->get_pattern_row_channel_command(p, r, c, openmpt::module::command_parameter);
                // Only the first character of the tracker's text is kept, which tells the kind of
                // command; the numeric value comes from command_parameter or command_volume.
                s.volumeKind = firstChar(
                    module->format_pattern_row_channel_command(p, r, c, openmpt::module::command_volumeffect));
                s.effect =
                    firstChar(module->format_pattern_row_channel_command(p, r, c, openmpt::module::command_effect));
                // The set keeps distinct notes only, so a drum channel repeating one or two notes
                // stays unpitched however often it plays.
                if (s.pitch())
                    pitches[static_cast<size_t>(c)].insert(s.note);
                cells.push_back(s);
            }
        mCells.push_back(cells);
    }
    for (const std::set<int>& p : pitches)
        mPitched.push_back(p.size() >= 3);
}

const ScoreCell& CScoreFacts::cell(int order, int row, int channel) const {
    // Row-major: row r, channel c sits at r * mChannels + c. Nothing checks the indices.
    return mCells[static_cast<size_t>(order)][static_cast<size_t>(row * mChannels + channel)];
}

int CScoreFacts::rows(int order) const {
    // Patterns may differ in length, so the row count is derived from the stored cell count.
    return static_cast<int>(mCells[static_cast<size_t>(order)].size()) / mChannels;
}

double CScoreFacts::orderSeconds(int order) const {
    const std::vector<size_t>& s = mTimeline.orderStart;
    // Needs this order's start and the next one; orders the timeline never reached, such as those
    // after the song stopped, get 0.
    if (static_cast<size_t>(order) + 1 >= s.size())
        return 0.0;
    // Example: a span of 88200 frames at 44100 Hz is 2 seconds.
    return static_cast<double>(s[static_cast<size_t>(order) + 1] - s[static_cast<size_t>(order)]) / kRate;
}

void CScoreFacts::replays(int& count, double& seconds, double& share, int& longestRun, int& runStart) const {
    count = longestRun = runStart = 0;
    seconds = 0.0;
    double total = 0.0;
    int run = 0;
    for (int o = 0; o < orders(); ++o) {
        total += orderSeconds(o);
        // An order counts as replayed when any earlier order plays the same pattern number, so the
        // first playing of a pattern never counts.
        const bool replayed = std::find(mPatterns.begin(), mPatterns.begin() + o, mPatterns[static_cast<size_t>(o)]) !=
                              mPatterns.begin() + o;
        // run is the number of consecutive replayed orders ending at o, reset at each order that
        // plays a new pattern.
        run = replayed ? run + 1 : 0;
        if (!replayed)
            continue;
        ++count;
        seconds += orderSeconds(o);
        if (run > longestRun) {
            longestRun = run;
            // Example: if orders 5, 6 and 7 are replays, at o = 7 run is 3 and runStart is 7 - 3 +
            // 1 = 5.
            runStart = o - run + 1;
        }
    }
    // With no timed orders the share is 0 rather than a division by zero.
    share = total > 0.0 ? seconds / total : 0.0;
}

// Builds a key that ignores key and channel: each pitched note as "row:semitones above the first
// note"; notes 49 at row 0 and 52 at row 4 give "0:0 4:3 ". Rows must match exactly for two
// phrases to be equal.
std::string CScoreFacts::phraseOf(int order, int channel, int& notes) const {
    std::string text;
    int first = -1;
    notes = 0;
    for (int r = 0; r < rows(order); ++r) {
        const ScoreCell& c = cell(order, r, channel);
        if (!c.pitch())
            continue;
        if (first < 0)
            first = c.note;
        text += std::to_string(r) + ":" + std::to_string(c.note - first) + " ";
        ++notes;
    }
    return text;
}

std::vector<Phrase> CScoreFacts::returningPhrases(int minNotes) const {
    std::map<std::string, Phrase> byText;
    for (int o = 0; o < orders(); ++o)
        for (int c = 0; c < mChannels; ++c) {
            int notes = 0;
            const std::string text = phraseOf(o, c, notes);
            // phraseOf is called even for unpitched channels because it also counts the notes;
            // those channels are dropped here.
            if (!pitched(c) || notes < minNotes)
                continue;
            // operator[] creates an empty Phrase the first time a text appears; an empty orders
            // list marks it as new, so the first hearing sets text, channel and note count.
            Phrase& p = byText[text];
            if (p.orders.empty()) {
                p.text = text;
                p.firstChannel = c;
                p.notes = notes;
            }
            // The same phrase on two channels of one order is recorded once; orders arrive in
            // ascending order, so checking back() is enough to avoid duplicates.
            if (p.orders.empty() || p.orders.back() != o)
                p.orders.push_back(o);
        }
    std::vector<Phrase> out;
    for (const auto& kv : byText)
        if (kv.second.orders.size() >= 2)
            out.push_back(kv.second);
    // The stable sort leaves phrases with equal order counts and equal note counts in the map's
    // text order.
    std::stable_sort(out.begin(), out.end(), [](const Phrase& a, const Phrase& b) {
        return a.orders.size() != b.orders.size() ? a.orders.size() > b.orders.size() : a.notes > b.notes;
    });
    return out;
}

std::vector<int> CScoreFacts::ordersSharingAPhrase(int minNotes, bool otherPattern) const {
    std::set<int> out;
    for (const Phrase& p : returningPhrases(minNotes))
        for (int a : p.orders)
            for (int b : p.orders)
                if (a != b && (!otherPattern || patternOf(a) != patternOf(b)))
                    out.insert(a);
    // The set returns each order once, in ascending order.
    return {out.begin(), out.end()};
}

std::vector<Skeleton> CScoreFacts::beatSkeletons(int kick, int snare, int fromOrder) const {
    std::map<std::string, int> count;
    for (int o = fromOrder; o < orders(); ++o)
        for (int start = 0; start + 16 <= rows(o); start += 16) {
            std::string hits(16, '.');
            bool any = false;
            for (int k = 0; k < 16; ++k) {
                const ScoreCell& kc = cell(o, start + k, kick);
                const ScoreCell& sc = cell(o, start + k, snare);
                const bool k1 = kc.pitch();
                // A snare note counts unless its volume column is a plain volume under 40; notes
                // with no volume set always count.
                const bool s1 = sc.pitch() && (sc.volumeKind != 'v' || sc.volume >= 40);
                hits[static_cast<size_t>(k)] = k1 && s1 ? 'B' : k1 ? 'K' : s1 ? 'S' : '.';
                any = any || k1 || s1;
            }
            // Bars with neither a kick nor a snare are not counted.
            if (any)
                ++count[hits];
        }
    std::vector<Skeleton> out;
    for (const auto& kv : count)
        out.push_back({kv.first, kv.second});
    // Stable sort by bar count; ties keep the map's order of the hit strings.
    std::stable_sort(out.begin(), out.end(), [](const Skeleton& a, const Skeleton& b) { return a.bars > b.bars; });
    return out;
}

std::vector<VoiceRhythm> CScoreFacts::rhythms() const {
    std::vector<VoiceRhythm> out;
    for (int c = 0; c < mChannels; ++c) {
        if (!pitched(c))
            continue;
        std::map<std::string, int> masks;
        std::map<int, int> volumes;
        int onsets = 0, on036 = 0, withVolume = 0;
        VoiceRhythm v;
        v.channel = c;
        for (int o = 0; o < orders(); ++o) {
            std::map<int, std::set<int>> byPlace; // 0 on the beat, 1 odd rows, 2 between
            std::set<int> all;
            for (int r = 0; r < rows(o); ++r) {
                const ScoreCell& s = cell(o, r, c);
                if (s.pitch() && s.volumeKind == 'v') {
                    // Row 0, 4, 8 and so on go to place 0, odd rows to place 1, and the other even
                    // rows (2, 6, ...) to place 2.
                    byPlace[r % 4 == 0 ? 0 : (r % 2 ? 1 : 2)].insert(s.volume);
                    all.insert(s.volume);
                }
            }
            // An order with fewer than two distinct explicit volumes carries no accents and is
            // left out of both counts.
            if (all.size() < 2)
                continue;
            ++v.accentedOrders;
            // The rule holds only when at least two places carry notes and each place uses exactly
            // one volume, for example 64 on every beat and 32 on all other rows.
            bool rule = byPlace.size() >= 2;
            for (const auto& kv : byPlace)
                rule = rule && kv.second.size() == 1;
            v.beatRuleOrders += rule ? 1 : 0;
        }
        for (int o = 0; o < orders(); ++o)
            for (int start = 0; start + 8 <= rows(o); start += 8) {
                std::string mask(8, '.');
                for (int k = 0; k < 8; ++k) {
                    const ScoreCell& s = cell(o, start + k, c);
                    if (!s.pitch())
                        continue;
                    mask[static_cast<size_t>(k)] = 'x';
                    ++onsets;
                    // Counts onsets that fall on rows 0, 3 and 6 of the half-bar.
                    on036 += (k == 0 || k == 3 || k == 6) ? 1 : 0;
                    if (s.volumeKind == 'v') {
                        ++volumes[s.volume];
                        ++withVolume;
                    }
                }
                // Silent half-bars are neither counted nor added as a rhythm.
                if (mask != std::string(8, '.')) {
                    ++masks[mask];
                    ++v.halfBars;
                }
            }
        // Skipping voices with no half-bars also guards the divisions below: halfBars > 0 implies
        // at least one onset.
        if (v.halfBars == 0)
            continue;
        // max_element returns the first of several equal maxima, so ties go to the mask that sorts
        // first.
        const auto common = std::max_element(masks.begin(), masks.end(),
                                             [](const auto& a, const auto& b) { return a.second < b.second; });
        v.commonest = common->first;
        v.commonestShare = static_cast<double>(common->second) / v.halfBars;
        v.distinctRhythms = static_cast<int>(masks.size());
        v.onRows036 = static_cast<double>(on036) / onsets;
        v.distinctVolumes = static_cast<int>(volumes.size());
        int top = 0;
        for (const auto& kv : volumes)
            top = std::max(top, kv.second);
        v.commonestVolumeShare = withVolume ? static_cast<double>(top) / withVolume : 0.0;
        out.push_back(v);
    }
    return out;
}

std::map<std::string, int> CScoreFacts::effectCounts() const {
    static const char* const kHex = "0123456789ABCDEF";
    std::map<std::string, int> counts;
    for (int o = 0; o < orders(); ++o)
        for (const ScoreCell& s : mCells[static_cast<size_t>(o)]) {
            if (s.effect != '.' && s.effect != ' ') {
                std::string key(1, s.effect);
                if (s.effect == 'E')
                    key += kHex[(s.param >> 4) & 15];
                ++counts[key];
            }
            // The plain volume kind 'v' only sets a level, so it is not counted as an effect.
            if (s.volumeKind != ' ' && s.volumeKind != '.' && s.volumeKind != 'v')
                ++counts[std::string("volume column ") + s.volumeKind];
        }
    return counts;
}

std::vector<int> CScoreFacts::pitchClasses() const {
    std::vector<int> counts(12, 0);
    for (int o = 0; o < orders(); ++o)
        for (int r = 0; r < rows(o); ++r)
            for (int c = 0; c < mChannels; ++c)
                if (pitched(c) && cell(o, r, c).pitch())
                    ++counts[static_cast<size_t>((cell(o, r, c).note - 1) % 12)];
    return counts;
}

std::vector<std::string> CScoreFacts::barChords() const {
    std::vector<std::string> chords;
    // Carries each channel's sounding note across rows, bars and orders, so a held note keeps
    // adding weight until a new note or a key off, cut or fade.
    std::vector<int> sounding(static_cast<size_t>(mChannels), 0);
    for (int o = 0; o < orders(); ++o)
        for (int bar = 0; bar * 16 < rows(o); ++bar) {
            std::array<double, 12> weight{};
            for (int r = bar * 16; r < std::min(rows(o), bar * 16 + 16); ++r) {
                int lowest = 0;
                for (int c = 0; c < mChannels; ++c) {
                    const ScoreCell& s = cell(o, r, c);
                    int& note = sounding[static_cast<size_t>(c)];
                    // A pitch replaces the held note, a note above 120 silences the channel, and 0
                    // leaves it sounding.
                    if (s.pitch())
                        note = s.note;
                    else if (s.note > 120)
                        note = 0;
                    if (!pitched(c) || note == 0)
                        continue;
                    // Each row a note sounds adds 1, so longer notes weigh more.
                    weight[static_cast<size_t>((note - 1) % 12)] += 1.0;
                    if (lowest == 0 || note < lowest)
                        lowest = note;
                }
                // Example: a bass holding 37 for all 16 rows adds 16 for its sounding rows and 32
                // more as the lowest note.
                if (lowest)
                    weight[static_cast<size_t>((lowest - 1) % 12)] += 2.0; // the bass names the chord
            }
            chords.push_back(likeliestTriad(weight));
        }
    return chords;
}

std::vector<Progression> CScoreFacts::progressions() const {
    const std::vector<std::string> chords = barChords();
    std::map<std::string, int> bars;
    size_t next = 0;
    for (int o = 0; o < orders(); ++o) {
        std::string text;
        // Rounds up the same way barChords counts bars, so next walks the chord list in step: 64
        // rows give 4 bars and 70 rows give 5.
        const int count = (rows(o) + 15) / 16;
        for (int b = 0; b < count && next < chords.size(); ++b)
            text += (b ? " " : "") + chords[next++];
        // Orders with identical chord text merge, and their bars add up.
        bars[text] += count;
    }
    std::vector<Progression> out;
    for (const auto& kv : bars)
        out.push_back({kv.first, kv.second});
    std::stable_sort(out.begin(), out.end(),
                     [](const Progression& a, const Progression& b) { return a.bars > b.bars; });
    return out;
}

std::vector<NoteStrike> CScoreFacts::strikes() const {
    std::vector<NoteStrike> out;
    std::vector<bool> holding(static_cast<size_t>(mChannels), false);
    size_t index = 0; // the timeline's row, in play order
    for (int o = 0; o < orders(); ++o)
        for (int r = 0; r < rows(o); ++r, ++index) {
            // Cells are paired with the timeline's rows by position; when the timeline has fewer
            // rows than the order list, the strikes end there.
            if (index >= mTimeline.rows.size())
                return out;
            const PlayedRow& played = mTimeline.rows[index];
            // Frames per tick: the row's frames divided by its speed, with a minimum of 1 so a
            // zero speed cannot divide by zero.
            const size_t tick = mTimeline.rowLength(index) / static_cast<size_t>(std::max(1, played.speed));
            for (int c = 0; c < mChannels; ++c) {
                const ScoreCell& s = cell(o, r, c);
                // Key off, cut or fade is applied before the pitch check, so the next note on this
                // channel is not counted as changing a held note.
                if (s.note > 120)
                    holding[static_cast<size_t>(c)] = false;
                if (!s.pitch())
                    continue;
                // Commands 3 and 5 and the volume-column kind 'g' are all treated as a glide into
                // the note, which neither restarts the sample nor the envelope.
                const bool porta = s.effect == '3' || s.effect == '5' || s.volumeKind == 'g';
                // The frame adds any note delay: for example, a delay of 3 with 882 frames per
                // tick adds 2646 frames to the row's start.
                out.push_back({o, r, c, s.note, played.frame + static_cast<size_t>(s.delay()) * tick,
                               holding[static_cast<size_t>(c)], !porta, s.instrument != 0 && !porta});
                // Any pitched note leaves the channel holding until a note above 120 arrives.
                holding[static_cast<size_t>(c)] = true;
            }
        }
    return out;
}

} // namespace music
