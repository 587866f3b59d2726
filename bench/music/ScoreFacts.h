// What the module's pattern data says, read back through libopenmpt: which orders replay a pattern,
// which melodic phrases come back, the rhythms and volumes of each voice, the effects used, the
// chords of each bar, and when every note is struck. Knows nothing of the score that made it.
#pragma once

#include "bench/music/SongRender.h"

#include <map>
#include <string>
#include <vector>

namespace music {

// One cell as libopenmpt reports it: note 0 none, 1..120 a pitch, above 120 key off, cut or fade;
// effect and volume-column kinds as the characters a tracker shows ('.' or ' ' for none).
struct ScoreCell {
    int note = 0, instrument = 0, volume = 0, param = 0;
    char volumeKind = ' ', effect = '.';

    bool pitch() const { return note >= 1 && note <= 120; }
    // The tick delay of an EDx note delay, 0 without one.
    int delay() const;
};

// A note struck on a channel, whether the channel was still holding a note when it came, and whether
// it restarts the sample (no tone portamento) and its envelopes (an instrument number).
struct NoteStrike {
    int order = 0, row = 0, channel = 0, note = 0;
    size_t frame = 0;
    bool changesNote = false, restartsSample = true, restartsEnvelope = true;
};

struct Phrase {
    std::string text;        // "row:interval ..." from the first note
    std::vector<int> orders; // where it is heard, any channel
    int firstChannel = 0, notes = 0;
};

struct VoiceRhythm {
    int channel = 0, halfBars = 0, distinctRhythms = 0;
    std::string commonest; // "x..x..x." over the 8 rows of a half-bar
    double commonestShare = 0.0, onRows036 = 0.0;
    int distinctVolumes = 0;
    double commonestVolumeShare = 0.0;
    // Orders with varied note volumes, and those of them whose volume is a function of the beat
    // alone (one volume on the beat, one on the odd rows, one between): accents by rule, not phrase.
    int accentedOrders = 0, beatRuleOrders = 0;
};

// A drum skeleton: where the kick and the snare's main hits fall in a bar, and how many bars share it.
struct Skeleton {
    std::string hits; // 16 rows: K kick, S snare, B both, . neither
    int bars = 0;
};

struct Progression {
    std::string chords; // "Dm Bb F C"
    int bars = 0;
};

class CScoreFacts {
public:
    // Reads every order's cells. Throws std::runtime_error when libopenmpt cannot read the module.
    CScoreFacts(const std::vector<uint8_t>& module, const SongTimeline& timeline);

    int orders() const { return static_cast<int>(mCells.size()); }
    const SongTimeline& timeline() const { return mTimeline; }
    int channels() const { return mChannels; }
    int patternOf(int order) const { return mPatterns[static_cast<size_t>(order)]; }
    // Channels that play three or more pitches over the song (the rest are drums and effects).
    bool pitched(int channel) const { return mPitched[static_cast<size_t>(channel)]; }

    // Orders that replay a pattern heard before, their share of the running time, the longest run.
    void replays(int& count, double& seconds, double& share, int& longestRun, int& runStart) const;
    // Phrases of at least `minNotes` notes heard in two or more orders, most-heard first.
    std::vector<Phrase> returningPhrases(int minNotes) const;
    // Orders that share such a phrase with another order; with `otherPattern`, only sharing with an
    // order that plays a different pattern (a phrase moved or copied, not a pattern played again).
    std::vector<int> ordersSharingAPhrase(int minNotes, bool otherPattern) const;
    std::vector<VoiceRhythm> rhythms() const;
    // The kick-and-snare skeleton of every bar (16 rows) from `fromOrder` on, snare hits under
    // volume 40 (ghosts) left out; commonest first.
    std::vector<Skeleton> beatSkeletons(int kick, int snare, int fromOrder) const;
    // How often each effect (and each volume-column kind) is used over the played song.
    std::map<std::string, int> effectCounts() const;
    // Note strikes per pitch class, C first.
    std::vector<int> pitchClasses() const;
    // The chord of every bar (16 rows), in play order, then the four-bar progressions by frequency.
    std::vector<std::string> barChords() const;
    std::vector<Progression> progressions() const;
    std::vector<NoteStrike> strikes() const;

private:
    const ScoreCell& cell(int order, int row, int channel) const;
    int rows(int order) const;
    double orderSeconds(int order) const;
    std::string phraseOf(int order, int channel, int& notes) const;

    const SongTimeline& mTimeline;
    int mChannels = 0;
    std::vector<int> mPatterns;
    std::vector<std::vector<ScoreCell>> mCells; // per order, row-major
    std::vector<bool> mPitched;
};

} // namespace music
