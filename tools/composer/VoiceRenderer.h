// Turns one voice line of a pattern into XM cells, with its echoes: hit grids, notes, chords voiced
// over a channel group, arpeggios. It holds pitched notes to the line's scale, keeps held sounds
// connected (tied chord tones, legato and gliding notes) and checks that every note delay fits its
// row. It reads no files and knows nothing of the order the patterns play in.
#pragma once

#include "tools/composer/ChannelTable.h"
#include "tools/composer/Harmony.h"
#include "tools/composer/InstrumentBank.h"
#include "tools/composer/PatternGrid.h"
#include "tools/composer/PatternSpec.h"
#include "tools/composer/VoiceOptions.h"

#include <functional>
#include <string>
#include <vector>

namespace composer {

// One note or chord token: "D5:4@48~", "Dm:2!", "A4:2+1v", "C5:3\", "Dm!-2".
struct VoiceToken {
    std::string body;
    int length = 1;   // in steps
    int volume = -1;  // 0..64, or the line's
    int delay = 0;    // ticks (+n)
    int release = -1; // ticks after which a held note is let go (-n), -1 to hold it
    bool glide = false, fresh = false, vibrato = false, fall = false;
};
// Throws std::invalid_argument for a malformed token.
VoiceToken parseVoiceToken(const std::string& text);

class CVoiceRenderer {
public:
    // Throws std::invalid_argument for a bad option, channel or instrument.
    CVoiceRenderer(const VoiceSpec& voice, const PatternSpec& pattern, const CChannelTable& channels,
                   const CInstrumentBank& bank, const harmony::Key& key);

    // Writes the line and its echoes into `grid`. Throws std::invalid_argument naming the fault.
    void render(CPatternGrid& grid);

private:
    struct Echo {
        int channel = 0, delay = 0, percent = 0, pan = -1;
    };
    struct Event {
        int row = 0, channel = 0;
        xm::Cell cell;
    };

    void readPans();
    void readEchoes(const CChannelTable& channels);
    using TokenVisit = std::function<void(int row, const VoiceToken& token, int span)>;
    void walk(const std::vector<std::string>& words, bool repeat, const TokenVisit& visit) const;
    void hits(const std::vector<std::string>& tokens, bool repeat);
    void sequence(const std::vector<std::string>& words, bool repeat, bool chords);
    void arp(const std::vector<std::string>& words, bool repeat);
    void play(int row, size_t voice, int note, const VoiceToken& token, int span, bool chords);
    void decorate(int row, int channel, const VoiceToken& token, int span);
    std::vector<int> voice(const std::vector<int>& tones, int low, const std::vector<int>& previous) const;
    std::vector<int> starts(int length, bool repeat) const;
    std::vector<Event> echoed(const Echo& echo) const;

    xm::Cell strikeCell(int note, int volume) const;
    int accented(int row) const;
    int phrased(int row, int note, int span) const;
    bool control(const std::string& body, xm::Cell& c) const;
    void placePan(size_t voice, xm::Cell& c);
    void emit(int row, int channel, const xm::Cell& c);
    void setEffect(int row, int channel, uint8_t effect, uint8_t param);
    void checkDelay(int row, const xm::Cell& c) const;
    void single() const;

    const VoiceSpec& mVoice;
    const PatternSpec& mPattern;
    CVoiceOptions mOptions;
    harmony::Key mKey;
    const InstrumentInfo& mInstrument;
    std::vector<int> mChannels;
    int mStep = 1, mVolume = 48, mFade = 2, mGlide = 0x20, mAccent = 0, mPhrase = 0;
    std::vector<int> mBarLow, mBarHigh; // the line's lowest and highest note in each bar, for `phrase`
    int mVibrato = 0x62, mFall = 0x08;
    bool mLegato = false, mRunOn = false;
    std::vector<int> mPans; // per channel of the line, -1 for none
    std::vector<bool> mPanPlaced;
    std::vector<int> mHeld; // the note each of the line's channels holds, 0 for none
    std::vector<Echo> mEchoes;
    std::vector<Event> mEvents;
};

} // namespace composer
