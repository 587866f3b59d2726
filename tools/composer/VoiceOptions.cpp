// See VoiceOptions.h.
#include "tools/composer/VoiceOptions.h"

#include "tools/composer/TextFile.h"

#include <cctype>
#include <stdexcept>

namespace composer {

CVoiceOptions::CVoiceOptions(const std::vector<std::string>& words) {
    for (const std::string& w : words) {
        // Splits at the first '=', so "a=b=c" gives key "a" and value "b=c". Repeated keys are all
        // kept, in order.
        const size_t eq = w.find('=');
        if (eq == std::string::npos)
            throw std::invalid_argument("option '" + w + "' is not key=value");
        mValues.emplace_back(w.substr(0, eq), w.substr(eq + 1));
    }
}

std::string CVoiceOptions::text(const std::string& key, const std::string& fallback) {
    // The key counts as asked for even when absent, so checkUsed only rejects options given but
    // never looked up.
    mUsed.insert(key);
    for (const auto& kv : mValues)
        if (kv.first == key)
            return kv.second;
    return fallback;
}

int CVoiceOptions::integer(const std::string& key, int fallback) {
    const std::string v = text(key, "");
    // An empty value, as in "vol=", gives the fallback just as a missing key does.
    return v.empty() ? fallback : parseInteger(v);
}

int CVoiceOptions::hexByte(const std::string& key, int fallback) {
    const std::string v = text(key, "");
    if (v.empty())
        return fallback;
    if (v.size() != 2 || !std::isxdigit(static_cast<unsigned char>(v[0])) ||
        !std::isxdigit(static_cast<unsigned char>(v[1])))
        throw std::invalid_argument(key + "=" + v + ": two hexadecimal digits, as in an effect column");
    // Both characters are already checked hex digits, so stoi cannot throw here: "4f" gives 79.
    return std::stoi(v, nullptr, 16);
}

std::vector<std::string> CVoiceOptions::all(const std::string& key) {
    mUsed.insert(key);
    std::vector<std::string> out;
    for (const auto& kv : mValues)
        if (kv.first == key)
            out.push_back(kv.second);
    return out;
}

// Only meaningful after every lookup has been made, since it reads the keys recorded so far.
void CVoiceOptions::checkUsed() const {
    for (const auto& kv : mValues)
        if (!mUsed.count(kv.first))
            throw std::invalid_argument("unknown option '" + kv.first + "'");
}

} // namespace composer
