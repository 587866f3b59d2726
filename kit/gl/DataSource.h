// File contents handed to loaders (`loadFile`), as the framework's data sources are. The whole file is
// read at once, so a missing or unreadable file is reported where it is named. Only regular files of at
// most `DataSource::kMaxFileSize` bytes are read: a directory, a FIFO, a device or an oversized file is
// refused before reading, and every read is checked, so an I/O error part way through is an error, never a
// shorter file. No asset folders are searched; `loadFile` reads paths under data/ from the data folder that
// kit/sys/DataFolder.h chooses, and every other path as it stands.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace kit {

class DataSource;
using DataSourceRef = std::shared_ptr<DataSource>;

class DataSource {
public:
    // The largest file a data source reads: far above any image, mesh or shader of the demo, far below
    // what would exhaust memory.
    static constexpr size_t kMaxFileSize = size_t(32) << 20;

    // Reads the whole file; throws kit::Exception naming it when it is not a regular file, is larger than
    // kMaxFileSize, or cannot be opened or read.
    static DataSourceRef create(const std::string& path);

    // The path the source was made from.
    const std::string& getFilePath() const { return mPath; }
    // The file's bytes.
    const std::string& getBuffer() const { return mBuffer; }

private:
    DataSource(std::string path, std::string buffer) : mPath(std::move(path)), mBuffer(std::move(buffer)) {}

    std::string mPath;
    std::string mBuffer;
};

// The data source of a file (the framework's `loadFile`).
DataSourceRef loadFile(const std::string& path);

namespace detail {
// Reads `fd` to its end, at most `limit` bytes; throws kit::Exception naming `path` on any failed read or
// when there is more. Leaves the descriptor open.
std::string readAll(int fd, const std::string& path, size_t limit);
} // namespace detail

} // namespace kit
