// The file layer over POSIX. Locks are advisory (flock): another program that
// does not lock can still open the file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/errors.h"
#include "base/file_io.h"
#include "base/native_file.h"

namespace tarnwick {

namespace {

std::string reason(int error) {
    return std::strerror(error);
}

// The longest name a folder entry takes on the file systems in use (NAME_MAX).
constexpr std::size_t kLongestFileName = 255;

const char* const kAnotherRun =
    "Another run writes the same files now; wait for it to end, or choose another output folder.";

[[noreturn]] void fail(const char* verb, const std::string& path, const std::string& why) {
    throw CommandError(std::string("Cannot ") + verb + " file \"" + path + "\". " + why);
}

FileIdentity identityOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// Why something that is not a regular file cannot be read or written. A
// folder keeps the system's own reason.
std::string notRegular(mode_t mode) {
    if (S_ISDIR(mode)) {
        return reason(EISDIR);
    }
    if (S_ISFIFO(mode)) {
        return "It is a pipe (FIFO), not a regular file.";
    }
    if (S_ISSOCK(mode)) {
        return "It is a socket, not a regular file.";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "It is a device, not a regular file.";
    }
    return "It is not a regular file.";
}

// An open that failed on something other than a regular file (a socket, or a
// pipe without a reader) says what the name is rather than the bare error.
std::string openFailure(const std::string& path, int error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return notRegular(info.st_mode);
    }
    return reason(error);
}

// Opens without waiting (a pipe or device could block the open itself), then
// makes sure that what was opened is a regular file before any read or write,
// which also could block on anything else.
int openRegular(const std::string& path, int flags, const char* verb, FileIdentity& identity) {
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        fail(verb, path, openFailure(path, errno));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        fail(verb, path, reason(error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        fail(verb, path, notRegular(info.st_mode));
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        const int error = errno;
        ::close(fd);
        fail(verb, path, reason(error));
    }
    identity = identityOf(info);
    return fd;
}

// Another program (or another file of this one) that holds the lock keeps
// the file from being read or replaced.
void lock(int fd, const std::string& path, const char* verb) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        fail(verb, path, error == EWOULDBLOCK ? "The file is in use." : reason(error));
    }
}

int openInput(const std::string& path, FileIdentity& identity) {
    const int fd = openRegular(path, O_RDONLY, "open", identity);
    lock(fd, path, "open");
    return fd;
}

// A symbolic link at the name is removed, so that the new file takes its
// place and whatever it pointed to stays as it is. Nothing is emptied before
// the file is known to be a regular file, none of the guarded files, and
// ours.
int createOutput(const std::string& path, std::span<const GuardedFile> guarded,
                 FileIdentity& identity) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) {
            if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
                fail("create", path, reason(errno));
            }
        } else if (!S_ISREG(info.st_mode)) {
            fail("create", path, notRegular(info.st_mode));
        }
    }
    const int fd = openRegular(path, O_WRONLY | O_CREAT | O_NOFOLLOW, "create", identity);
    for (const GuardedFile& file : guarded) {
        if (file.identity == identity) {
            ::close(fd);
            fail("create", path, file.reason);
        }
    }
    lock(fd, path, "create");
    // Only a file that holds something is emptied: the file system takes a
    // truncation as a sign to write the new contents out at close, which a new
    // file need not wait for.
    if (::fstat(fd, &info) == 0 && info.st_size > 0 && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        fail("create", path, reason(error));
    }
    return fd;
}

int descriptor(NativeFile file) {
    return static_cast<int>(file);
}

// Calls writeSome(bytes done so far) until `count` bytes are written; an
// interrupted call is repeated, an error or a write of nothing ends it.
template <typename WriteSome>
bool writeEvery(std::size_t count, WriteSome writeSome) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t wrote = writeSome(done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace

namespace native {

bool writeAll(NativeFile file, const std::uint8_t* data, std::size_t count) {
    return writeEvery(count, [&](std::size_t done) {
        return ::write(descriptor(file), data + done, count - done);
    });
}

bool writeAllAt(NativeFile file, std::int64_t offset, const std::uint8_t* data, std::size_t count) {
    return writeEvery(count, [&](std::size_t done) {
        return ::pwrite(descriptor(file), data + done, count - done,
                        static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    });
}

bool close(NativeFile file) {
    return ::close(descriptor(file)) == 0;
}

}  // namespace native

InputFile::InputFile(const std::string& path)
    : path_(path), file_(openInput(path, identity_)), knownSize_(size()) {}

InputFile::~InputFile() {
    if (file_ != kNoFile) {
        ::close(descriptor(file_));
    }
}

std::int64_t InputFile::read(std::uint8_t* buffer, std::int64_t count) {
    std::int64_t total = 0;
    while (total < count) {
        ssize_t got =
            ::read(descriptor(file_), buffer + total, static_cast<std::size_t>(count - total));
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
    position_ += total;
    if (total < count) {
        knownSize_ = position_;  // the file ended here
    }
    return total;
}

std::int64_t InputFile::size() const {
    struct stat info {};
    if (::fstat(descriptor(file_), &info) != 0) {
        return 0;
    }
    return static_cast<std::int64_t>(info.st_size);
}

OutputFile::OutputFile(const std::string& path, std::span<const GuardedFile> guarded)
    : path_(path), file_(createOutput(path, guarded, identity_)) {}

FileKind fileKindAt(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return FileKind::Missing;
    }
    if (S_ISREG(info.st_mode)) {
        return FileKind::Regular;
    }
    if (S_ISDIR(info.st_mode)) {
        return FileKind::Folder;
    }
    if (S_ISFIFO(info.st_mode)) {
        return FileKind::Fifo;
    }
    if (S_ISSOCK(info.st_mode)) {
        return FileKind::Socket;
    }
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        return FileKind::Device;
    }
    return FileKind::Other;
}

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return identityOf(info);
}

OutputSpot lookAtOutput(const std::string& path) {
    OutputSpot spot;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return spot;  // nothing there yet, or unreachable: the create says why
    }
    if (S_ISLNK(info.st_mode)) {
        spot.isLink = true;
        spot.file = fileIdentity(path);
        return spot;
    }
    spot.file = identityOf(info);
    if (!S_ISREG(info.st_mode)) {
        spot.refusal = notRegular(info.st_mode);
    }
    return spot;
}

std::string invalidNameReason() {
    return reason(EINVAL);
}

std::string fileNameRefusal(std::string_view fileName) {
    if (fileName.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
        return invalidNameReason();
    }
    if (fileName.size() > kLongestFileName) {
        return reason(ENAMETOOLONG);
    }
    return "";
}

OutputLock::OutputLock(const std::string& path) : path_(path) {
    // A run that ends removes the file while it still holds the lock; one
    // that took the lock on a file removed meanwhile tries again on the new one.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            fail("create", path, reason(errno));
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            fail("create", path, error == EWOULDBLOCK ? kAnotherRun : reason(error));
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            identityOf(held) == identityOf(named)) {
            file_ = fd;
            return;
        }
        ::close(fd);
    }
    fail("create", path, kAnotherRun);
}

OutputLock::~OutputLock() {
    if (file_ != kNoFile) {
        ::unlink(path_.c_str());
        ::close(static_cast<int>(file_));
    }
}

}  // namespace tarnwick
