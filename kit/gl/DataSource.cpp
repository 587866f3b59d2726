// File data sources: the whole file read into memory. See DataSource.h.
#include "kit/gl/DataSource.h"

#include "kit/gl/Exception.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kit {

DataSourceRef DataSource::create(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throw Exception("cannot read file \"" + path + "\": it is a directory");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Exception("cannot open file \"" + path + "\": " + std::strerror(errno));
    std::ostringstream contents;
    contents << in.rdbuf();
    if (in.bad())
        throw Exception("cannot read file \"" + path + "\"");
    return DataSourceRef(new DataSource(path, contents.str()));
}

DataSourceRef loadFile(const std::string& path) {
    return DataSource::create(path);
}

} // namespace kit
