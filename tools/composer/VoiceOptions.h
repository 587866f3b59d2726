// The key=value options of a voice or pattern line ("vol=40", "echo=lead:6:30"), looked up by
// name, with a check that every option given was asked for, so a misspelt one is an error rather
// than a silent default. It knows no option's meaning.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace composer {

// The key=value options of a voice line, with a check that every one was asked for.
class CVoiceOptions {
public:
    // Throws std::invalid_argument for a word that is not key=value.
    explicit CVoiceOptions(const std::vector<std::string>& words);

    std::string text(const std::string& key, const std::string& fallback);
    int integer(const std::string& key, int fallback);
    // A hexadecimal byte such as an effect parameter ("46").
    int hexByte(const std::string& key, int fallback);
    std::vector<std::string> all(const std::string& key);
    // Throws std::invalid_argument naming an option nobody asked for.
    void checkUsed() const;

private:
    std::vector<std::pair<std::string, std::string>> mValues;
    std::set<std::string> mUsed;
};

} // namespace composer
