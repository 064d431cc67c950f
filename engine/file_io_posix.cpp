// The file layer over POSIX. Locks are advisory (flock): another program that
// does not lock can still open the file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "engine/errors.h"
#include "engine/file_io.h"

namespace tarnwick {

namespace {

std::string reason(int error) {
    return std::strerror(error);
}

[[noreturn]] void fail(const char* verb, const std::string& path, const std::string& why) {
    throw CommandError(std::string("Cannot ") + verb + " file \"" + path + "\". " + why);
}

// Opens and locks the file; an output is emptied only once it is ours, so that
// a name that happens to be an open source (or another output) is never
// truncated.
int openLocked(const std::string& path, int flags, const char* verb) {
    // O_CLOEXEC keeps the descriptor out of child processes; 0666 is the mode of a created file
    // before the umask applies.
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        fail(verb, path, reason(errno));
    }
    struct stat info {};
    // A folder opened read-only does not fail at open, so fstat rejects it. If fstat itself fails,
    // info stays zeroed and this check does not apply.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        fail(verb, path, reason(EISDIR));
    }
    // LOCK_NB makes a held lock fail at once instead of waiting; that case is reported as the file
    // being in use.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        fail(verb, path, error == EWOULDBLOCK ? "The file is in use." : reason(error));
    }
    // Only a file that holds something is emptied: the file system takes a
    // truncation as a sign to write the new contents out at close, which a new
    // file need not wait for.
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    // The second fstat reads the size under the lock. A zeroed info from a failed first fstat is
    // not a regular file, so nothing is truncated then.
    if (writing && S_ISREG(info.st_mode) && ::fstat(fd, &info) == 0 && info.st_size > 0 &&
        ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        fail(verb, path, reason(error));
    }
    return fd;
}

}  // namespace

InputFile::InputFile(const std::string& path)
    : path_(path), fd_(openLocked(path, O_RDONLY, "open")) {}

InputFile::~InputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::int64_t InputFile::read(std::uint8_t* buffer, std::int64_t count) {
    std::int64_t total = 0;
    while (total < count) {
        // Loops because read may return fewer bytes than asked: EINTR retries, and 0 marks the end
        // of the file.
        ssize_t got = ::read(fd_, buffer + total, static_cast<std::size_t>(count - total));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw CommandError("Read error in file \"" + path_ + "\". " + reason(errno));
        }
        if (got == 0) {
            break;
        }
        total += got;
    }
    // With a count of 4096 and 1000 bytes left, this returns 1000 and the next call returns 0.
    position_ += total;
    return total;
}

std::int64_t InputFile::size() const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        // A failed fstat reports a size of 0.
        return 0;
    }
    return static_cast<std::int64_t>(info.st_size);
}

OutputFile::OutputFile(const std::string& path)
    : path_(path), fd_(openLocked(path, O_WRONLY | O_CREAT, "create")) {}

OutputFile::~OutputFile() {
    try {
        close();
    } catch (const CommandError&) {
        // The command that owns the file is already ending with an error.
    }
}

void OutputFile::write(const std::uint8_t* data, std::size_t count) {
    // position_ counts the bytes as soon as they are accepted, buffered or not.
    position_ += static_cast<std::int64_t>(count);
    // With a 1,048,576-byte buffer, 1,000,000 buffered plus 100,000 more overflows, so the buffer
    // is flushed and the 100,000 start it afresh. A chunk of 1,048,576 bytes or more bypasses the
    // buffer.
    if (buffered_ + count > kBufferSize) {
        flush();
        if (count >= kBufferSize) {
            writeThrough(data, count);
            return;
        }
    }
    if (!buffer_) {
        // Allocated on the first buffered write and left uninitialised; only bytes below buffered_
        // are ever written out.
        buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize);
    }
    std::memcpy(buffer_.get() + buffered_, data, count);
    buffered_ += count;
}

void OutputFile::writeAt(std::int64_t offset, const std::uint8_t* data, std::size_t count) {
    // position_ includes buffered bytes: with 100 written, offset 90 and count 10 passes, while
    // count 11 throws.
    if (offset < 0 ||
        static_cast<std::uint64_t>(offset) + count > static_cast<std::uint64_t>(position_)) {
        throw std::out_of_range("writeAt past the bytes written to " + path_);
    }
    // Buffered bytes must reach the file before pwrite overwrites part of them; otherwise a later
    // flush would write the old bytes over the new ones.
    flush();
    if (fd_ < 0) {
        throw CommandError("Stream write error");
    }
    std::size_t done = 0;
    while (done < count) {
        // pwrite leaves the file offset alone, so later write calls still append.
        ssize_t wrote = ::pwrite(fd_, data + done, count - done,
                                 static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            throw CommandError("Stream write error");
        }
        done += static_cast<std::size_t>(wrote);
    }
}

void OutputFile::flush() {
    if (buffered_ > 0) {
        std::size_t count = buffered_;
        // Cleared before writing, so a failed write is not tried again by a later flush or close.
        buffered_ = 0;
        writeThrough(buffer_.get(), count);
    }
}

void OutputFile::close() {
    if (fd_ < 0) {
        return;
    }
    // The descriptor is closed even when the flush fails, and fd_ becomes -1 so that a repeated
    // close does nothing.
    try {
        flush();
    } catch (...) {
        ::close(fd_);
        fd_ = -1;
        throw;
    }
    // close can report an error of earlier writes, so a failing close counts as a write error.
    int result = ::close(fd_);
    fd_ = -1;
    if (result != 0) {
        throw CommandError("Stream write error");
    }
}

void OutputFile::writeThrough(const std::uint8_t* data, std::size_t count) {
    if (fd_ < 0) {
        throw CommandError("Stream write error");
    }
    std::size_t done = 0;
    while (done < count) {
        ssize_t wrote = ::write(fd_, data + done, count - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        // A write that returns 0 bytes is taken as an error, so the loop cannot spin forever.
        if (wrote <= 0) {
            throw CommandError("Stream write error");
        }
        done += static_cast<std::size_t>(wrote);
    }
}

std::int64_t readBlock(InputFile& source, std::uint8_t* buffer, std::int64_t count) {
    const std::int64_t got = source.read(buffer, count);
    // read throws on errors itself, so for a positive count a result of 0 here means the file
    // ended early.
    if (got <= 0) {
        throw CommandError("Read error in file \"" + source.path() +
                           "\". The file ended before its size");
    }
    return got;
}

bool fileExists(const std::string& path) {
    struct stat info {};
    // True for any kind of entry that stat succeeds on, folders included.
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace tarnwick
