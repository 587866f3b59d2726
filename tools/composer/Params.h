// The key=value parameters of one sound: typed look-ups with defaults, and a check that every
// given key was used, so a misspelt parameter is an error rather than a silent default.
#pragma once

#include <map>
#include <set>
#include <string>

namespace composer {

class CParams {
public:
    // Adds "key=value"; throws std::invalid_argument on a word without '=' or a repeated key.
    void add(const std::string& word);
    // Adds "key=value" or replaces the key's value: a variation of a sound given as its changes.
    void set(const std::string& word);

    double number(const std::string& key, double fallback);
    std::string text(const std::string& key, const std::string& fallback);
    bool has(const std::string& key) const { return mValues.count(key) != 0; }
    // The given keys that no look-up asked for.
    std::set<std::string> unused() const;

private:
    std::map<std::string, std::string> mValues;
    std::set<std::string> mUsed;
};

} // namespace composer
