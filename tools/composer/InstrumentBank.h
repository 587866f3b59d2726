// Reads the instrument definitions (instruments.txt) and synthesises each instrument's sample.
// Each instrument is tuned so that its notes sound at concert pitch (C4 = middle C) or, for
// unpitched sounds, so that its `note` plays the sample at the rate it was made at. It does not
// know the score; it only answers which instruments exist.
#pragma once

#include "tools/xm/XmWriter.h"

#include <string>
#include <vector>

namespace composer {

struct InstrumentInfo {
    std::string name;
    int number = 0;      // XM instrument number, 1-based, in file order
    int defaultNote = 0; // what a hit plays
    bool pitched = false;
    bool sustained = false; // the note holds until it is released (a looped sample that does not die away)
    bool fill = false;      // takes the silent tail that brings the module to its exact size
    xm::Instrument xm;
};

class CInstrumentBank {
public:
    // Parses the file and synthesises every sample; throws ScoreError naming file and line.
    explicit CInstrumentBank(const std::string& path);

    const std::vector<InstrumentInfo>& instruments() const { return mInstruments; }
    // Throws std::invalid_argument when there is no such instrument.
    const InstrumentInfo& find(const std::string& name) const;
    // Appends `bytes` bytes of silence to the fill instrument's sample; throws std::runtime_error
    // when there is no fill instrument or the byte count does not suit its sample width.
    void padFillSample(xm::Module& module, long bytes) const;

private:
    std::vector<InstrumentInfo> mInstruments;
};

} // namespace composer
