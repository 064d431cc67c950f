#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tarnwick {

// A source file opened for reading, locked against other writers and readers
// that lock, released when the object goes.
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
    std::int64_t position() const { return position_; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    int fd_ = -1;
    std::int64_t position_ = 0;
};

// An output file, created or replaced, written through a large buffer so that
// many small chunks cost few system calls.
class OutputFile {
  public:
    static constexpr std::size_t kBufferSize = 1 << 20;

    // Throws CommandError "Cannot create file "<path>". <reason>".
    explicit OutputFile(const std::string& path);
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

  private:
    void writeThrough(const std::uint8_t* data, std::size_t count);

    std::string path_;
    int fd_ = -1;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t buffered_ = 0;
    std::int64_t position_ = 0;
};

// Reads up to count bytes of a block of the pass. A file that ends before the
// size it reported (it shrank while being read) is an error, so that a pass
// never waits for bytes that will not come. Throws CommandError.
std::int64_t readBlock(InputFile& source, std::uint8_t* buffer, std::int64_t count);

// True when a file (or folder) of that name exists.
bool fileExists(const std::string& path);

}  // namespace tarnwick
