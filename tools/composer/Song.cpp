// See Song.h.
#include "tools/composer/Song.h"

#include "tools/composer/TextFile.h"

#include <algorithm>

namespace composer {

CSong::CSong(const std::string& folder) {
    const CTextFile file(folder + "/song.txt");
    // The list that indented lines extend; every unindented line clears it, so a continuation can
    // only follow channels, patterns or order.
    std::vector<std::string>* list = nullptr;
    for (const TextLine& line : file.lines()) {
        const std::vector<std::string>& w = line.words;
        try {
            if (line.indented) {
                if (!list)
                    file.fail(line, "an indented line continues 'channels', 'patterns' or 'order'");
                list->insert(list->end(), w.begin(), w.end());
                continue;
            }
            list = nullptr;
            // Empty when the keyword stands alone; the branches below also demand an exact word
            // count, and a wrong count falls through to 'unknown song line'.
            const std::string rest = w.size() > 1 ? w[1] : "";
            if (w[0] == "title") {
                mTitle.clear();
                for (size_t i = 1; i < w.size(); ++i)
                    mTitle += (i > 1 ? " " : "") + w[i];
            } else if (w[0] == "tracker") {
                mTracker = rest;
            } else if (w[0] == "size" && w.size() == 2) {
                mSize = static_cast<size_t>(parseInteger(rest));
            } else if (w[0] == "key" && w.size() == 3) {
                mKey = harmony::parseKey(w[1], w[2]);
            } else if (w[0] == "speed" && w.size() == 2) {
                mSpeed = parseInteger(rest);
            } else if (w[0] == "tempo" && w.size() == 2) {
                mTempo = parseInteger(rest);
            } else if (w[0] == "restart" && w.size() == 2) {
                mRestart = parseInteger(rest);
            } else if (w[0] == "channels" || w[0] == "patterns" || w[0] == "order") {
                list = w[0] == "channels" ? &mChannels : (w[0] == "patterns" ? &mPatternNames : &mOrder);
                // A repeated channels, patterns or order line replaces the earlier list rather
                // than extending it.
                list->assign(w.begin() + 1, w.end());
            } else {
                file.fail(line, "unknown song line '" + w[0] + "'");
            }
        } catch (const std::invalid_argument& e) {
            file.fail(line, e.what());
        }
    }
    const std::string where = file.path() + ": ";
    // A key with an empty scale counts as missing and a size of 0 as no size; speed, tempo,
    // restart and tracker keep their defaults.
    if (mKey.scale.empty() || mSize == 0 || mChannels.empty() || mPatternNames.empty() || mOrder.empty())
        throw ScoreError(where + "needs key, size, channels, patterns and order");
    for (size_t i = 0; i < mChannels.size(); ++i)
        if (std::find(mChannels.begin(), mChannels.begin() + static_cast<long>(i), mChannels[i]) !=
            mChannels.begin() + static_cast<long>(i))
            throw ScoreError(where + "channel '" + mChannels[i] + "' is named twice");
    // Only the order is checked against the pattern list here; the list's own names are looked up
    // when compose() builds them.
    for (const std::string& o : mOrder)
        if (std::find(mPatternNames.begin(), mPatternNames.end(), o) == mPatternNames.end())
            throw ScoreError(where + "the order names '" + o + "', which is not in the pattern list");
    mBank = std::make_unique<CInstrumentBank>(folder + "/instruments.txt");
    mPatterns = std::make_unique<CPatternSet>(folder + "/patterns");
}

xm::Module CSong::compose() const {
    xm::Module m;
    m.name = mTitle;
    m.tracker = mTracker;
    m.channels = static_cast<int>(mChannels.size());
    m.defaultSpeed = mSpeed;
    m.defaultTempo = mTempo;
    m.restart = static_cast<uint16_t>(mRestart);
    const CChannelTable channels(mChannels);
    // A listed name with no pattern makes find() throw invalid_argument, reported as a pattern
    // list error; voice errors already come out of build() as ScoreError.
    for (const std::string& name : mPatternNames) {
        try {
            m.patterns.push_back(mPatterns->build(name, channels, *mBank, mKey));
        } catch (const std::invalid_argument& e) {
            throw ScoreError(std::string("pattern list: ") + e.what());
        }
    }
    // Each order entry becomes the index of its name in the pattern list, which the constructor
    // checked it is in.
    for (const std::string& o : mOrder)
        m.orders.push_back(
            static_cast<uint8_t>(std::find(mPatternNames.begin(), mPatternNames.end(), o) - mPatternNames.begin()));
    // Instruments go in bank order, so a cell's 1-based instrument number n is bank entry n-1, as
    // checkHeldNotes relies on.
    for (const InstrumentInfo& i : mBank->instruments())
        m.instruments.push_back(i.xm);
    checkHeldNotes(m);

    size_t written = 0;
    try {
        // The module is written once unpadded to measure it, and the fill sample takes the
        // difference: size 65536 with 65000 bytes written pads 536. written stays 0 in the message
        // if write() itself throws.
        written = xm::write(m).size();
        mBank->padFillSample(m, static_cast<long>(mSize) - static_cast<long>(written));
    } catch (const std::exception& e) {
        throw ScoreError(std::string("module of ") + std::to_string(written) + " bytes for a size of " +
                         std::to_string(mSize) + ": " + e.what());
    }
    return m;
}

// A held (looped) note rings until something releases it: a pattern that leaves a channel holding
// a note untouched would let that note hang all through it.
void CSong::checkHeldNotes(const xm::Module& m) const {
    // Whether each channel still sounds a held note, carried from order to order in play order;
    // every channel starts clear.
    std::vector<bool> held(static_cast<size_t>(m.channels), false);
    for (size_t o = 0; o < m.orders.size(); ++o) {
        const xm::Pattern& p = m.patterns[m.orders[o]];
        for (int c = 0; c < m.channels; ++c) {
            const size_t ch = static_cast<size_t>(c);
            bool touched = false;
            for (int r = 0; r < p.rows; ++r) {
                const xm::Cell& cell = p.at(r, c);
                // A key-off releases; a note with an instrument holds only if that instrument is
                // sustained; a note without one leaves the state unchanged.
                if (cell.note == xm::kKeyOff)
                    held[ch] = false;
                else if (cell.note != 0 && cell.instrument != 0)
                    held[ch] = mBank->instruments().at(static_cast<size_t>(cell.instrument - 1)).sustained;
                // Any non-empty cell, even an effect alone, counts as touching the channel.
                touched = touched || !cell.empty();
            }
            // Fails only when a held note meets a pattern that leaves its channel wholly empty,
            // e.g. a sustained pad started in order 0 and never released, followed by an order
            // with nothing on that channel.
            if (!touched && held[ch])
                throw ScoreError("order " + std::to_string(o) + " (pattern " + mOrder[o] + "): channel " +
                                 mChannels[ch] +
                                 " still holds a note from the order before, and nothing here plays or releases it");
        }
    }
}

} // namespace composer
