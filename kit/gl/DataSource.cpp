// File data sources: the whole file read into memory with checked reads. See DataSource.h.
#include "kit/gl/DataSource.h"

#include "kit/gl/Exception.h"
#include "kit/sys/DataFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace kit {

namespace {

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
    throw Exception("cannot read file \"" + path + "\": " + why);
}

std::string tooLarge(size_t limit) {
    return "it is larger than " + std::to_string(limit >> 20) + " MiB, the most a data file may hold";
}

// Only regular files: a FIFO would block the reader forever, a device like /dev/zero never ends.
void checkKind(const std::string& path, const struct stat& st) {
    if (S_ISDIR(st.st_mode))
        refuse(path, "it is a directory");
    if (!S_ISREG(st.st_mode))
        refuse(path, "it is not a regular file");
    if (static_cast<unsigned long long>(st.st_size) > DataSource::kMaxFileSize)
        refuse(path, tooLarge(DataSource::kMaxFileSize));
}

// Closes the descriptor when the read is done or has failed.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : mFd(fd) {}
    ~FileDescriptor() { ::close(mFd); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return mFd; }

private:
    int mFd;
};

} // namespace

DataSourceRef DataSource::create(const std::string& path) {
    // Checked by name first, so that a FIFO or a device is never opened at all, and again on the open
    // descriptor, in case the path changed in between.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw Exception("cannot open file \"" + path + "\": " + std::strerror(errno));
    checkKind(path, st);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw Exception("cannot open file \"" + path + "\": " + std::strerror(errno));
    FileDescriptor file(fd);
    if (::fstat(file.get(), &st) != 0)
        refuse(path, std::strerror(errno));
    checkKind(path, st);
    try {
        return DataSourceRef(new DataSource(path, detail::readAll(file.get(), path, kMaxFileSize)));
    } catch (const std::bad_alloc&) {
        refuse(path, "out of memory");
    }
}

DataSourceRef loadFile(const std::string& path) {
    return DataSource::create(sys::dataPath(path));
}

namespace detail {

std::string readAll(int fd, const std::string& path, size_t limit) {
    std::string contents;
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0)
            return contents;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            refuse(path, std::strerror(errno));
        }
        // The file may have grown since it was measured.
        if (contents.size() + static_cast<size_t>(n) > limit)
            refuse(path, tooLarge(limit));
        contents.append(chunk, static_cast<size_t>(n));
    }
}

} // namespace detail

} // namespace kit
