// See Params.h.
#include "tools/composer/Params.h"

#include "tools/composer/TextFile.h"

#include <stdexcept>

namespace composer {

void CParams::add(const std::string& word) {
    // A word with no '=' or with '=' first (an empty key) is refused; the value may be empty, so
    // "gain=" stores an empty string.
    const size_t eq = word.find('=');
    if (eq == std::string::npos || eq == 0)
        throw std::invalid_argument("expected key=value, found '" + word + "'");
    const std::string key = word.substr(0, eq);
    // emplace leaves an existing entry untouched and reports false, which is how a repeated key is
    // caught.
    if (!mValues.emplace(key, word.substr(eq + 1)).second)
        throw std::invalid_argument("parameter '" + key + "' given twice");
}

void CParams::set(const std::string& word) {
    const size_t eq = word.find('=');
    if (eq == std::string::npos || eq == 0)
        throw std::invalid_argument("expected key=value, found '" + word + "'");
    // operator[] creates or overwrites, so the last word given for a key wins.
    mValues[word.substr(0, eq)] = word.substr(eq + 1);
}

double CParams::number(const std::string& key, double fallback) {
    // The key counts as used even when it is absent and the fallback is returned.
    mUsed.insert(key);
    const auto it = mValues.find(key);
    if (it == mValues.end())
        return fallback;
    try {
        return parseNumber(it->second);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument("parameter " + key + ": " + e.what());
    }
}

std::string CParams::text(const std::string& key, const std::string& fallback) {
    mUsed.insert(key);
    const auto it = mValues.find(key);
    return it == mValues.end() ? fallback : it->second;
}

std::set<std::string> CParams::unused() const {
    std::set<std::string> out;
    for (const auto& kv : mValues)
        if (!mUsed.count(kv.first))
            out.insert(kv.first);
    return out;
}

} // namespace composer
