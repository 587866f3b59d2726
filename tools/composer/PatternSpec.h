// The score's patterns as read from the pattern files, before they become XM cells: each voice line
// with its words, the pattern's rows, speeds, tempi and key. Plain data; no parsing, no checks.
#pragma once

#include "tools/composer/Harmony.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace composer {

// One voice line: "<target> <instrument> <mode> [key=value ...] : tokens".
struct VoiceSpec {
    std::string target, instrument, mode;
    std::vector<std::string> options, tokens;
    std::string origin; // "file:line" for messages
};

struct PatternSpec {
    std::string name, origin;
    int rows = 64;
    std::map<int, int> speed, tempo; // row -> value
    std::map<int, int> global;       // row -> the song's global volume from there on, 0..64
    std::optional<harmony::Key> key; // the song's key when not set
    std::vector<VoiceSpec> voices;

    // Ticks of `row`: the last speed set at or before it; 0 when the pattern sets none there.
    int speedAt(int row) const;
};

} // namespace composer
