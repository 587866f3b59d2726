// Data sources read only what a data file can be: a regular file of sane size, every read checked. Other
// kinds of path end in an error naming the path at once, without blocking or reading without end.
#include "kit/gl/DataSource.h"
#include "tests/support/TempFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

using kit::test::messageOf;
using kit::test::TempFile;

namespace {

// A sparse file of `size` bytes: as large as wanted, costing no disk space.
class SparseFile {
public:
    SparseFile(std::string path, off_t size) : mPath(std::move(path)) {
        const int fd = ::open(mPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    }
    ~SparseFile() { std::remove(mPath.c_str()); }
    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

} // namespace

TEST(DataSourceTest, OnlyRegularFilesOfSaneSizeAreRead) {
    const std::string fifo = "data_source.fifo", device = "data_source_zero.png", folder = "data_source_folder";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", device.c_str()), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    SparseFile tooLarge("data_source_large.obj", kit::DataSource::kMaxFileSize + 1);
    struct Case {
        std::string path;
        const char* mentions;
    };
    const Case cases[] = {
        {"data_source_missing.png", "cannot open file \"data_source_missing.png\": No such file or directory"},
        {folder, "cannot read file \"data_source_folder\": it is a directory"},
        // Opening a FIFO would wait for a writer, reading /dev/zero would never end.
        {fifo, "cannot read file \"data_source.fifo\": it is not a regular file"},
        {device, "cannot read file \"data_source_zero.png\": it is not a regular file"},
        {tooLarge.path(), "cannot read file \"data_source_large.obj\": it is larger than 32 MiB"},
        // A regular file whose first read fails (offset 0 of a process's memory is never mapped).
        {"/proc/self/mem", "cannot read file \"/proc/self/mem\": Input/output error"},
    };
    for (const Case& c : cases) {
        const std::string what = messageOf([&] { kit::loadFile(c.path); });
        EXPECT_NE(what.find(c.mentions), std::string::npos) << what;
    }
    std::remove(fifo.c_str());
    std::remove(device.c_str());
    ::rmdir(folder.c_str());
}

TEST(DataSourceTest, ReadsRegularFilesWholeUpToTheLimit) {
    TempFile empty("data_source_empty.txt", ""), text("data_source_text.txt", std::string("a\0b\n", 4));
    EXPECT_EQ(kit::loadFile(empty.path())->getBuffer(), "");
    EXPECT_EQ(kit::loadFile(text.path())->getBuffer(), std::string("a\0b\n", 4));
    EXPECT_EQ(kit::loadFile(text.path())->getFilePath(), "data_source_text.txt");
    SparseFile largest("data_source_largest.bin", kit::DataSource::kMaxFileSize);
    EXPECT_EQ(kit::loadFile(largest.path())->getBuffer().size(), kit::DataSource::kMaxFileSize);
}

// A read that fails part way through is an error, never a shorter file. A pseudo-terminal whose other end
// has closed delivers what was written, then fails with EIO: a real I/O error after good data.
TEST(DataSourceTest, AReadErrorPartWayThroughIsAnErrorNotAShortFile) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const std::string lines = "v 0 0 0\nv 1 0 0\nv 1 1 0\n";
    ASSERT_EQ(::write(slave, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    ::close(slave);
    const std::string what = messageOf([&] { kit::detail::readAll(master, "data/mesh.obj", 1 << 20); });
    ::close(master);
    EXPECT_EQ(what, "cannot read file \"data/mesh.obj\": Input/output error");
}
