// File contents handed to loaders (`loadFile`), as the framework's data sources are. The whole file is
// read at once, so a missing or unreadable file is reported where it is named. No asset folders are
// searched: paths are relative to the working directory.
#pragma once

#include <memory>
#include <string>

namespace kit {

class DataSource;
using DataSourceRef = std::shared_ptr<DataSource>;

class DataSource {
public:
    // Reads the whole file; throws kit::Exception naming it when it cannot be opened or read.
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

} // namespace kit
