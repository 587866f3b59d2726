// The data folder's place: the checkout, the working directory or the installed share folder. The build
// names the checkout (KIT_DATA_CHECKOUT) and the share folder relative to the executable's folder
// (KIT_DATA_FROM_BINDIR), so that an installed tree can move. See DataFolder.h.
#include "kit/sys/DataFolder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace kit::sys {

namespace {

bool holdsData(const fs::path& folder) {
    std::error_code error;
    return fs::is_directory(folder / "data", error);
}

bool isInside(const fs::path& inner, const fs::path& outer) {
    std::error_code error;
    const fs::path a = fs::weakly_canonical(inner, error);
    if (error) {
        return false;
    }
    const fs::path b = fs::weakly_canonical(outer, error);
    if (error || b.empty()) {
        return false;
    }
    return std::mismatch(b.begin(), b.end(), a.begin(), a.end()).first == b.end();
}

std::vector<std::string> fallbacks() {
    std::vector<std::string> bases;
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        bases.push_back((exe.parent_path() / KIT_DATA_FROM_BINDIR).lexically_normal().string());
    }
    bases.push_back(KIT_DATA_CHECKOUT);
    return bases;
}

} // namespace

std::string chooseDataBase(const std::string& workingDir, const std::string& checkout,
                           const std::vector<std::string>& fallbacks) {
    if (!checkout.empty() && isInside(workingDir, checkout)) {
        std::error_code error;
        return fs::equivalent(workingDir, checkout, error) ? std::string() : checkout;
    }
    if (holdsData(workingDir)) {
        return "";
    }
    for (const std::string& base : fallbacks) {
        if (holdsData(base)) {
            return base;
        }
    }
    return "";
}

std::string dataPath(const std::string& path) {
    if (path.rfind("data/", 0) != 0) {
        return path;
    }
    static const std::vector<std::string> sFallbacks = fallbacks();
    std::error_code error;
    const fs::path workingDir = fs::current_path(error);
    if (error) {
        return path;
    }
    const std::string base = chooseDataBase(workingDir.string(), KIT_DATA_CHECKOUT, sFallbacks);
    return base.empty() ? path : (fs::path(base) / path).string();
}

} // namespace kit::sys
