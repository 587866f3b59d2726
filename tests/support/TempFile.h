// Loader test helpers: a fixture file written into the test's working directory and removed at the end of
// its scope, and the message of the kit::Exception a call throws. Nothing here checks anything itself.
#pragma once

#include "kit/gl/Exception.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace kit::test {

class TempFile {
public:
    TempFile(std::string name, const std::string& contents) : mPath(std::move(name)) {
        std::ofstream(mPath, std::ios::binary) << contents;
    }
    ~TempFile() { std::remove(mPath.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

// What `f` throws as kit::Exception, or "(no exception)".
inline std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const kit::Exception& e) {
        return e.what();
    }
    return "(no exception)";
}

} // namespace kit::test
