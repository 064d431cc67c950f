#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick {

// The system's handle of an open file: a descriptor on POSIX, a HANDLE on
// Windows; both are -1 when no file is open.
using NativeFile = std::intptr_t;
inline constexpr NativeFile kNoFile = -1;

// Two names lead to the same file exactly when their identities are equal,
// whatever hard or symbolic links lie between them. On POSIX the device and
// the inode; on Windows the volume's serial number and the file index.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// A file that an output must not be, with the reason given when it is.
struct GuardedFile {
    FileIdentity identity;
    std::string reason;
};

// A source file opened for reading, locked against other writers and readers
// that lock, released when the object goes. Only a regular file is opened:
// a pipe, socket or device could block the open or every read.
class InputFile {
  public:
    // Throws CommandError "Cannot open file "<path>". <reason>".
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Reads up to count bytes; returns the number read, 0 at the end of the
    // file. Throws CommandError on a read error.
    std::int64_t read(std::uint8_t* buffer, std::int64_t count);
    // The size as the file system reports it now.
    std::int64_t size() const;
    // Whether the file goes on past the position. The size known from the
    // open is asked again only once the position reaches it, and a read that
    // ends early makes its end the size known: a pass that asks this before
    // each block pays no system call beyond its reads, and still reads the
    // bytes of a file that grows and ends where one that shrinks ends.
    bool hasMore();
    // The size as last asked: at the open, and by hasMore() since. What the
    // logs and a pass's progress show as the file's size.
    std::int64_t knownSize() const { return knownSize_; }
    std::int64_t position() const { return position_; }
    const std::string& path() const { return path_; }
    FileIdentity identity() const { return identity_; }

  private:
    std::string path_;
    FileIdentity identity_;  // before file_: the open fills it in
    NativeFile file_ = kNoFile;
    std::int64_t position_ = 0;
    std::int64_t knownSize_ = 0;  // after file_: asked of the open file
};

// An output file, created or replaced, written through a large buffer so that
// many small chunks cost few system calls. A symbolic link at the name is
// replaced by a new file, never followed; anything else that is not a regular
// file (a folder, pipe, socket or device) is refused.
class OutputFile {
  public:
    static constexpr std::size_t kBufferSize = 1 << 20;

    // Refuses the file, before it is emptied, when it turns out to be one of
    // `guarded`. Throws CommandError "Cannot create file "<path>". <reason>".
    explicit OutputFile(const std::string& path, std::span<const GuardedFile> guarded = {});
    // Flushes what is buffered; errors are swallowed here, so call close() to
    // learn of them.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Throws CommandError "Stream write error" when the bytes cannot all be
    // written (now or at the flush that carries them).
    void write(const std::uint8_t* data, std::size_t count);
    // Writes over bytes already written, from `offset` on (a header whose
    // sizes are known only at the end); later writes still append. Throws
    // CommandError "Stream write error", std::out_of_range for bytes that
    // were never written.
    void writeAt(std::int64_t offset, const std::uint8_t* data, std::size_t count);
    // Bytes written so far, buffered ones included: where the next write goes.
    std::int64_t position() const { return position_; }
    void flush();
    void close();
    const std::string& path() const { return path_; }
    FileIdentity identity() const { return identity_; }

  private:
    void writeThrough(const std::uint8_t* data, std::size_t count);

    std::string path_;
    FileIdentity identity_;  // before file_: the create fills it in
    NativeFile file_ = kNoFile;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t buffered_ = 0;
    std::int64_t position_ = 0;
};

// Reads up to count bytes of a block of the pass. A file that ends before the
// size it reported (it shrank while being read) is an error, so that a pass
// never waits for bytes that will not come. Throws CommandError.
std::int64_t readBlock(InputFile& source, std::uint8_t* buffer, std::int64_t count);

// Reads up to count bytes of the next block of a pass that goes on while
// source.hasMore(): 0 when the file turns out to end at the position after
// all (it shrank below it since its size was last known), as a pass that
// asked the size before each block would have found. A file that ends before
// the size the system reports for it now is an error, as for readBlock.
// Throws CommandError.
std::int64_t readNextBlock(InputFile& source, std::uint8_t* buffer, std::int64_t count);

// What a name leads to now, links followed.
enum class FileKind { Missing, Regular, Folder, Fifo, Socket, Device, Other };
FileKind fileKindAt(const std::string& path);

// True when the name leads (through links, if any) to a regular file: a
// folder, pipe or device of that name is no file to read.
bool regularFileExists(const std::string& path);

// The file or folder a name leads to now, links followed; none when it leads
// nowhere.
std::optional<FileIdentity> fileIdentity(const std::string& path);

// What stands at an output's name now, a symbolic link at its end not
// followed: what creating the output there would replace.
struct OutputSpot {
    bool isLink = false;               // replaced by the new file, never followed
    std::optional<FileIdentity> file;  // what the name leads to (through the link, if one)
    std::string refusal;               // why no output can be made there; empty when one can
};
OutputSpot lookAtOutput(const std::string& path);

// The system's reason for a file name that it cannot take, such as a name
// that holds a folder break.
std::string invalidNameReason();

// Why the system would not make a file of this name (the last part of a
// path, without its folder), empty when it would: a folder break or a NUL,
// more than 255 bytes (UTF-16 units on Windows), and on Windows the
// characters and device names it refuses. Asked before anything is created,
// so that a name from a playlist's label is refused before earlier outputs
// were emptied.
std::string fileNameRefusal(std::string_view fileName);

// Holds a set of output names for this run alone: a second run that asks for
// the same lock while the first holds it is refused at once, before it
// creates or empties anything. The lock file is `path`, made when missing and
// removed when the lock goes (also when the run is stopped); a run that died
// leaves at most an unlocked file that the next run takes over.
class OutputLock {
  public:
    // Throws CommandError "Cannot create file "<path>". <reason>" when another
    // run holds the lock or the file cannot be made.
    explicit OutputLock(const std::string& path);
    ~OutputLock();
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
    NativeFile file_ = kNoFile;
};

}  // namespace tarnwick
