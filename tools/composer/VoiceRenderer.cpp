// See VoiceRenderer.h. The notation, per voice line:
//   hits:   a character grid, one character per `step` rows: x hit, X accent, o ghost, 1-9 level,
//           ^ key off, . rest; spaces and | are for the eye.
//   notes:  tokens D4 Bb3 . ^ > < ^> (release and fade), each `step` rows, with suffixes :n (lasts
//           n steps), @v (volume 0..64), ~ (glide to the note), ! (strike afresh), +n (n ticks
//           late), v (vibrato over the second half), \ (fall away over the last quarter), -n (let
//           go n ticks after the strike).
//   chords: chord symbols (Dm Bb Fmaj7 ...) voiced over the target's channel group; on a held
//           instrument the tones that stay are tied and the others move without a new attack.
//   arp:    chord symbols broken into single notes every `rate` rows, following `shape`.
// A line ending in * repeats to fill the pattern.
#include "tools/composer/VoiceRenderer.h"

#include "tools/composer/TextFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

namespace composer {

namespace {

constexpr uint8_t kSetVolume = 0x10, kSlideDown = 0x60, kSlideUp = 0x70;
constexpr uint8_t kInstantPorta = 0xFF;
constexpr uint8_t kKeyOffAt = 0x14; // Kxx
constexpr int kBarRows = 16;        // a bar of the beat sections
constexpr uint8_t kSlideFall = 0x2, kPorta = 0x3, kVibrato = 0x4, kPan = 0x8, kExtended = 0xE;
constexpr uint8_t kNoteDelay = 0xD0;

bool isVolume(uint8_t v) {
    return v >= kSetVolume && v <= kSetVolume + 64;
}

// The number after a suffix character at text[i]; moves i past it.
int suffixNumber(const std::string& text, size_t& i, char suffix) {
    size_t j = i;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])))
        ++j;
    if (j == i)
        throw std::invalid_argument("'" + text + "': a number must follow '" + std::string(1, suffix) + "'");
    const int n = std::stoi(text.substr(i, j - i));
    i = j;
    return n;
}

} // namespace

VoiceToken parseVoiceToken(const std::string& text) {
    VoiceToken t;
    size_t i = text.find_first_of(":@~!+-v\\");
    t.body = text.substr(0, i);
    while (i < text.size()) {
        const char c = text[i++];
        if (c == '~')
            t.glide = true;
        else if (c == '!')
            t.fresh = true;
        else if (c == 'v')
            t.vibrato = true;
        else if (c == '\\')
            t.fall = true;
        else if (c == ':')
            t.length = suffixNumber(text, i, c);
        else if (c == '@')
            t.volume = suffixNumber(text, i, c);
        else if (c == '+')
            t.delay = suffixNumber(text, i, c);
        else if (c == '-')
            t.release = suffixNumber(text, i, c);
        else
            throw std::invalid_argument("'" + text + "': unknown suffix '" + std::string(1, c) + "'");
    }
    if (t.body.empty() || t.length < 1 || t.volume > 64 || t.delay > 15 || t.release > 31)
        throw std::invalid_argument("bad token '" + text + "'");
    return t;
}

CVoiceRenderer::CVoiceRenderer(const VoiceSpec& v, const PatternSpec& pattern, const CChannelTable& channels,
                               const CInstrumentBank& bank, const harmony::Key& key)
    : mVoice(v), mPattern(pattern), mOptions(v.options), mInstrument(bank.find(v.instrument)) {
    mChannels = channels.resolve(v.target);
    mHeld.assign(mChannels.size(), 0);
    mKey = harmony::widenKey(key, mOptions.text("scale", "key"));
    mStep = mOptions.integer("step", 1);
    mVolume = mOptions.integer("vol", 48);
    readPans();
    mFade = mOptions.integer("fade", 2);
    mGlide = mOptions.hexByte("porta", 0x20);
    mAccent = mOptions.integer("accent", 0);
    mPhrase = mOptions.integer("phrase", 0);
    if (mPhrase < 0 || mPhrase > 32 || (mPhrase > 0 && mAccent > 0))
        throw std::invalid_argument("phrase is 0..32 and excludes accent");
    mVibrato = mOptions.hexByte("vibrato", 0x62);
    mFall = mOptions.hexByte("fall", 0x08);
    const int legato = mOptions.integer("legato", 0);
    mLegato = legato != 0;
    mRunOn = legato == 2;
    if (legato < 0 || legato > 2)
        throw std::invalid_argument("legato is 0, 1 or 2");
    if (mStep < 1 || mVolume < 0 || mVolume > 64 || mFade < 1 || mFade > 15 || mAccent < 0 || mAccent > 32)
        throw std::invalid_argument("step >= 1, vol 0..64, fade 1..15, accent 0..32");
    if (mLegato && !mInstrument.sustained)
        throw std::invalid_argument("legato needs a held instrument; " + mInstrument.name + " does not hold its notes");
    readEchoes(channels);
}

// pan= for every channel of the line, or pans= one value per channel of its group.
void CVoiceRenderer::readPans() {
    const int pan = mOptions.integer("pan", -1);
    mPans.assign(mChannels.size(), pan);
    mPanPlaced.assign(mChannels.size(), false);
    const std::string list = mOptions.text("pans", "");
    if (!list.empty()) {
        const std::vector<std::string> values = splitString(list, ',');
        if (pan >= 0 || values.size() != mChannels.size())
            throw std::invalid_argument("pans= gives one pan per channel of the group (" +
                                        std::to_string(mChannels.size()) + "), in place of pan=");
        for (size_t i = 0; i < values.size(); ++i)
            mPans[i] = parseInteger(values[i]);
    }
    for (int p : mPans)
        if (p > 255)
            throw std::invalid_argument("pan 0..255");
}

void CVoiceRenderer::readEchoes(const CChannelTable& channels) {
    for (const std::string& e : mOptions.all("echo")) {
        const std::vector<std::string> f = splitString(e, ':');
        if (f.size() < 3 || f.size() > 4)
            throw std::invalid_argument("echo=<channel>:<delay rows>:<volume %>[:<pan>]");
        Echo echo;
        const std::vector<int> target = channels.resolve(f[0]);
        if (target.size() != 1)
            throw std::invalid_argument("an echo goes to one channel, not the group " + f[0]);
        echo.channel = target[0];
        echo.delay = parseInteger(f[1]);
        echo.percent = parseInteger(f[2]);
        echo.pan = f.size() == 4 ? parseInteger(f[3]) : -1;
        if (echo.delay < 1 || echo.percent < 0 || echo.percent > 100 || echo.pan > 255)
            throw std::invalid_argument("an echo needs a delay of 1 row or more, 0..100 %, pan 0..255");
        mEchoes.push_back(echo);
    }
}

void CVoiceRenderer::render(CPatternGrid& grid) {
    std::vector<std::string> tokens = mVoice.tokens;
    bool repeat = false;
    if (!tokens.empty() && tokens.back() == "*") {
        repeat = true;
        tokens.pop_back();
    }
    if (mVoice.mode == "hits")
        hits(tokens, repeat);
    else if (mVoice.mode == "notes")
        sequence(tokens, repeat, false);
    else if (mVoice.mode == "chords")
        sequence(tokens, repeat, true);
    else if (mVoice.mode == "arp")
        arp(tokens, repeat);
    else
        throw std::invalid_argument("mode must be hits, notes, chords or arp, not '" + mVoice.mode + "'");
    mOptions.checkUsed();
    for (size_t i = 0; i < mPans.size(); ++i)
        if (mPans[i] >= 0 && !mPanPlaced[i])
            throw std::invalid_argument("no note of the line has its effect column free for the pan");
    for (const Event& e : mEvents) {
        checkDelay(e.row, e.cell);
        grid.put(e.row, e.channel, e.cell, mVoice.origin);
    }
    for (const Echo& echo : mEchoes)
        for (const Event& e : echoed(echo)) {
            checkDelay(e.row, e.cell);
            grid.put(e.row, e.channel, e.cell, mVoice.origin + " (echo)");
        }
}

// The voice's events again on the echo channel, later and quieter. Events pushed past the end of
// the pattern are dropped; when a key-off is among them, the echo is released on the last row
// instead, so no echoed note hangs on into the next pattern.
std::vector<CVoiceRenderer::Event> CVoiceRenderer::echoed(const Echo& echo) const {
    std::vector<Event> shifted;
    bool spilledOff = false;
    bool panned = false;
    for (const Event& e : mEvents) {
        Event s = e;
        s.row += echo.delay;
        s.channel = echo.channel;
        if (s.row >= mPattern.rows) {
            spilledOff = spilledOff || s.cell.note == xm::kKeyOff;
            continue;
        }
        xm::Cell& c = s.cell;
        if (isVolume(c.volume))
            c.volume = static_cast<uint8_t>(kSetVolume + ((c.volume - kSetVolume) * echo.percent + 50) / 100);
        if (c.effect == kPan)
            c.effect = c.param = 0;
        if (echo.pan >= 0 && c.instrument != 0 && c.effect == 0 && !panned) {
            c.effect = kPan;
            c.param = static_cast<uint8_t>(echo.pan);
            panned = true;
        }
        shifted.push_back(s);
    }
    if (spilledOff && !shifted.empty() && shifted.back().cell.note != xm::kKeyOff) {
        if (shifted.back().row == mPattern.rows - 1) {
            shifted.pop_back();
        } else {
            Event off;
            off.row = mPattern.rows - 1;
            off.channel = echo.channel;
            off.cell.note = xm::kKeyOff;
            shifted.push_back(off);
        }
    }
    return shifted;
}

void CVoiceRenderer::single() const {
    if (mChannels.size() != 1)
        throw std::invalid_argument("mode " + mVoice.mode + " plays on one channel, not a group");
}

// Tiles [0, length) over the pattern when repeating; checks the length otherwise.
std::vector<int> CVoiceRenderer::starts(int length, bool repeat) const {
    if (length <= 0)
        throw std::invalid_argument("the line is empty");
    if (length > mPattern.rows)
        throw std::invalid_argument("the line lasts " + std::to_string(length) + " rows, the pattern " +
                                    std::to_string(mPattern.rows));
    std::vector<int> out;
    for (int s = 0; s < mPattern.rows; s += length) {
        out.push_back(s);
        if (!repeat)
            break;
    }
    return out;
}

// A new attack of `note`: instrument and volume set. Pitched notes must belong to the line's scale.
xm::Cell CVoiceRenderer::strikeCell(int note, int volume) const {
    if (note < 1 || note > 96)
        throw std::invalid_argument("a note falls outside C0..B7");
    if (mInstrument.pitched && !mKey.contains(note))
        throw std::invalid_argument(harmony::noteName(note) + " is not in " + mKey.name);
    if (volume < 0 || volume > 64)
        throw std::invalid_argument("a volume of " + std::to_string(volume) + " (0..64)");
    xm::Cell c;
    c.note = static_cast<uint8_t>(note);
    c.instrument = static_cast<uint8_t>(mInstrument.number);
    c.volume = static_cast<uint8_t>(kSetVolume + volume);
    return c;
}

// The line's volume shaped by the beat: louder on each beat, softer on the sixteenths between.
int CVoiceRenderer::accented(int row) const {
    int v = mVolume;
    if (row % 4 == 0)
        v += mAccent;
    else if (row % 2 == 1)
        v -= mAccent;
    return std::max(0, std::min(64, v));
}

// The line's volume shaped by its phrase instead of the beat: louder towards the bar's highest
// note and on long notes, softer on low passing notes and short ones.
int CVoiceRenderer::phrased(int row, int note, int span) const {
    const size_t bar = static_cast<size_t>(row / kBarRows);
    const int low = mBarLow.at(bar), high = mBarHigh.at(bar);
    const double height = high > low ? 2.0 * (note - low) / (high - low) - 1.0 : 0.0;
    const double length = std::max(-1.0, std::min(1.0, (span - 2) / 4.0));
    const int v = mVolume + static_cast<int>(std::lround(mPhrase * (0.6 * height + 0.4 * length)));
    return std::max(0, std::min(64, v));
}

// The channel keeps its pan, so it rides on the first attack of the line that has its effect
// column free; render() refuses a line where none has.
void CVoiceRenderer::placePan(size_t voice, xm::Cell& c) {
    if (mPans[voice] < 0 || mPanPlaced[voice] || c.effect != 0)
        return;
    c.effect = kPan;
    c.param = static_cast<uint8_t>(mPans[voice]);
    mPanPlaced[voice] = true;
}

// The control tokens every mode shares; false when the token is something else.
bool CVoiceRenderer::control(const std::string& body, xm::Cell& c) const {
    if (body == ".")
        return true;
    if (body == "^" || body == "^>") {
        c.note = xm::kKeyOff;
        if (body == "^>")
            c.volume = static_cast<uint8_t>(kSlideDown + mFade);
        return true;
    }
    if (body == ">" || body == "<") {
        c.volume = static_cast<uint8_t>((body == ">" ? kSlideDown : kSlideUp) + mFade);
        return true;
    }
    return false;
}

void CVoiceRenderer::emit(int row, int channel, const xm::Cell& c) {
    if (!c.empty())
        mEvents.push_back({row, channel, c});
}

// An effect on a row where the voice holds its note: joins the row's event or makes one.
void CVoiceRenderer::setEffect(int row, int channel, uint8_t effect, uint8_t param) {
    for (Event& e : mEvents)
        if (e.row == row && e.channel == channel && e.cell.effect == 0) {
            e.cell.effect = effect;
            e.cell.param = param;
            return;
        }
    xm::Cell c;
    c.effect = effect;
    c.param = param;
    emit(row, channel, c);
}

// A note delay must be shorter than its row, or the note never sounds.
void CVoiceRenderer::checkDelay(int row, const xm::Cell& c) const {
    if (c.effect != kExtended || (c.param & 0xF0) != kNoteDelay)
        return;
    const int speed = mPattern.speedAt(row), delay = c.param & 15;
    if (speed == 0)
        throw std::invalid_argument("a note delay on row " + std::to_string(row) +
                                    " needs the pattern's speed, set at or before that row");
    if (delay >= speed)
        throw std::invalid_argument("a delay of " + std::to_string(delay) + " ticks on row " + std::to_string(row) +
                                    " never plays: the row has " + std::to_string(speed) + " ticks");
}

void CVoiceRenderer::hits(const std::vector<std::string>& tokens, bool repeat) {
    single();
    std::string grid;
    for (const std::string& t : tokens)
        for (char ch : t)
            if (ch != '|')
                grid += ch;
    const std::string noteText = mOptions.text("note", "");
    const int note = noteText.empty() ? mInstrument.defaultNote : harmony::parseNote(noteText);
    const int swing = mOptions.integer("swing", 0);
    const int length = static_cast<int>(grid.size()) * mStep;
    for (int start : starts(length, repeat))
        for (size_t i = 0; i < grid.size(); ++i) {
            const int row = start + static_cast<int>(i) * mStep;
            if (row >= mPattern.rows)
                break;
            const char ch = grid[i];
            xm::Cell c;
            if (control(std::string(1, ch), c)) {
                emit(row, mChannels[0], c);
                continue;
            }
            int volume;
            if (ch == 'x')
                volume = mVolume;
            else if (ch == 'X')
                volume = 64;
            else if (ch == 'o')
                volume = mVolume / 2;
            else if (ch >= '1' && ch <= '9')
                volume = ((ch - '0') * 64 + 4) / 9;
            else
                throw std::invalid_argument(std::string("'") + ch + "' in a hit grid (x X o 1-9 . ^)");
            c = strikeCell(note, volume);
            // Swing: the off-beat of each pair of steps comes a few ticks late.
            if (swing > 0 && row % (2 * mStep) == mStep) {
                c.effect = kExtended;
                c.param = static_cast<uint8_t>(kNoteDelay | swing);
            }
            placePan(0, c);
            emit(row, mChannels[0], c);
        }
}

// Calls `visit` with every token of the line, its row and its span in rows, tiling the line over
// the pattern when it repeats.
void CVoiceRenderer::walk(const std::vector<std::string>& words, bool repeat, const TokenVisit& visit) const {
    std::vector<VoiceToken> tokens;
    int length = 0;
    for (const std::string& w : words) {
        tokens.push_back(parseVoiceToken(w));
        length += tokens.back().length * mStep;
    }
    for (int start : starts(length, repeat)) {
        int row = start;
        for (const VoiceToken& t : tokens) {
            visit(row, t, t.length * mStep);
            row += t.length * mStep;
        }
    }
}

// Notes on one channel, or chords voiced over the channel group.
void CVoiceRenderer::sequence(const std::vector<std::string>& words, bool repeat, bool chords) {
    if (!chords)
        single();
    const int low = harmony::parseNote(mOptions.text("low", "C3"));
    std::vector<int> voicing;
    if (mPhrase > 0 && !chords) {
        const size_t bars = static_cast<size_t>((mPattern.rows + kBarRows - 1) / kBarRows);
        mBarLow.assign(bars, 0);
        mBarHigh.assign(bars, 0);
        walk(words, repeat, [&](int row, const VoiceToken& t, int) {
            xm::Cell c;
            if (row >= mPattern.rows || control(t.body, c))
                return;
            const int note = harmony::parseNote(t.body);
            const size_t bar = static_cast<size_t>(row / kBarRows);
            mBarLow[bar] = mBarLow[bar] == 0 ? note : std::min(mBarLow[bar], note);
            mBarHigh[bar] = std::max(mBarHigh[bar], note);
        });
    }
    walk(words, repeat, [&](int row, const VoiceToken& t, int span) {
        xm::Cell c;
        if (control(t.body, c)) {
            const bool slide = t.body == ">" || t.body == "<";
            for (int k = 0; k < (slide ? span : 1) && row + k < mPattern.rows; ++k)
                for (int ch : mChannels)
                    emit(row + k, ch, c);
            if (t.body[0] == '^')
                std::fill(mHeld.begin(), mHeld.end(), 0);
        } else if (chords) {
            voicing = voice(harmony::chordTones(t.body), low, voicing);
            for (size_t i = 0; i < mChannels.size(); ++i)
                play(row, i, voicing[i], t, span, true);
        } else {
            play(row, 0, harmony::parseNote(t.body), t, span, false);
        }
    });
}

// One note of the line on its `voice`-th channel. A note after a held one on a held instrument
// glides (~) or, on legato lines and in chords, changes pitch without a new attack; a chord tone
// that stays is tied. Everything else is struck afresh. A note without an instrument still restarts
// its sample, so legato=2 reaches the new pitch by a tone portamento too fast to hear as a glide
// (it lands on the next tick): the sample runs on, and with it a looped sound's slow beating.
void CVoiceRenderer::play(int row, size_t voice, int note, const VoiceToken& t, int span, bool chords) {
    if (row >= mPattern.rows)
        return;
    const int channel = mChannels[voice];
    const int volume = t.volume >= 0 ? t.volume : (mPhrase > 0 && !chords ? phrased(row, note, span) : accented(row));
    const int held = mHeld[voice];
    const bool connected = held != 0 && !t.fresh && (t.glide || (mInstrument.sustained && (mLegato || chords)));
    xm::Cell c = strikeCell(note, volume);
    if (connected && chords && held == note) {
        if (t.volume < 0)
            return;
        c = xm::Cell();
        c.volume = static_cast<uint8_t>(kSetVolume + volume);
    } else if (connected) {
        c.instrument = 0;
        if (t.glide) {
            c.effect = kPorta;
            c.param = static_cast<uint8_t>(mGlide);
        } else if (mRunOn && !chords && t.delay == 0) {
            c.effect = kPorta;
            c.param = kInstantPorta;
        }
    }
    if (t.delay > 0) {
        if (c.effect != 0)
            throw std::invalid_argument("'" + t.body + "' cannot both glide and come late");
        c.effect = kExtended;
        c.param = static_cast<uint8_t>(kNoteDelay | t.delay);
    }
    // Let go a few ticks after the strike: a held sound rings out through its release from there.
    if (t.release >= 0) {
        if (c.effect != 0)
            throw std::invalid_argument("'" + t.body + "' cannot be let go early and also glide or come late");
        c.effect = kKeyOffAt;
        c.param = static_cast<uint8_t>(t.release);
    }
    if (c.instrument != 0)
        placePan(voice, c);
    emit(row, channel, c);
    mHeld[voice] = note;
    decorate(row, channel, t, span);
}

// Vibrato over the second half of a held note, a fall away over its last quarter.
void CVoiceRenderer::decorate(int row, int channel, const VoiceToken& t, int span) {
    const int end = std::min(row + span, mPattern.rows);
    const int fallFrom = t.fall ? end - std::max(1, span / 4) : end;
    if (t.vibrato)
        for (int r = row + std::max(1, span / 2); r < fallFrom; ++r)
            setEffect(r, channel, kVibrato, static_cast<uint8_t>(mVibrato));
    for (int r = std::max(fallFrom, row + 1); r < end; ++r)
        setEffect(r, channel, kSlideFall, static_cast<uint8_t>(mFall));
}

// The chord's tones stacked upwards from `low`, in the inversion nearest the last voicing.
std::vector<int> CVoiceRenderer::voice(const std::vector<int>& tones, int low, const std::vector<int>& previous) const {
    const size_t n = mChannels.size(), k = tones.size();
    std::vector<int> best;
    long bestCost = -1;
    for (size_t inv = 0; inv < k; ++inv) {
        std::vector<int> notes;
        int note = low;
        for (size_t j = 0; j < n; ++j) {
            const int pc = tones[(inv + j) % k];
            while ((note - 1) % 12 != pc)
                ++note;
            notes.push_back(note);
            ++note;
        }
        long cost = 0;
        for (size_t j = 0; j < n; ++j)
            cost += previous.empty() ? (inv == 0 ? 0 : 1) : std::abs(notes[j] - previous[j]);
        if (bestCost < 0 || cost < bestCost) {
            bestCost = cost;
            best = notes;
        }
    }
    return best;
}

void CVoiceRenderer::arp(const std::vector<std::string>& words, bool repeat) {
    single();
    const int rate = mOptions.integer("rate", 1);
    const int low = harmony::parseNote(mOptions.text("low", "C4"));
    std::vector<int> shape, volumes;
    for (const std::string& s : splitString(mOptions.text("shape", "0,1,2"), ','))
        shape.push_back(parseInteger(s));
    for (const std::string& s : splitString(mOptions.text("vols", std::to_string(mVolume)), ','))
        volumes.push_back(parseInteger(s));
    if (rate < 1 || shape.empty() || volumes.empty())
        throw std::invalid_argument("arp needs rate >= 1 and a shape");
    int counter = 0;
    walk(words, repeat, [&](int row, const VoiceToken& t, int span) {
        xm::Cell c;
        if (control(t.body, c)) {
            emit(row, mChannels[0], c);
            return;
        }
        const std::vector<int> tones = harmony::chordTones(t.body);
        // The chord's tones in rising order from `low`, as far up as the shape reaches.
        std::vector<int> ladder;
        for (int note = low; note <= 96 && ladder.size() < 32; ++note)
            if (std::find(tones.begin(), tones.end(), (note - 1) % 12) != tones.end())
                ladder.push_back(note);
        for (int k = 0; k < span && row + k < mPattern.rows; k += rate, ++counter) {
            const int index = shape[static_cast<size_t>(counter) % shape.size()];
            if (index < 0 || index >= static_cast<int>(ladder.size()))
                throw std::invalid_argument("arp shape index " + std::to_string(index) + " out of reach");
            const int volume = volumes[static_cast<size_t>(counter) % volumes.size()];
            xm::Cell n = strikeCell(ladder[static_cast<size_t>(index)], volume);
            placePan(0, n);
            emit(row + k, mChannels[0], n);
        }
    });
}

} // namespace composer
