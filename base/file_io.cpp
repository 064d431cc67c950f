// The parts of the file layer that are the same on every platform: the output
// buffer and what a failed write means. The system calls live in
// file_io_posix.cpp and file_io_win32.cpp.
#include <cstring>
#include <stdexcept>

#include "base/errors.h"
#include "base/file_io.h"
#include "base/native_file.h"

namespace tarnwick {

OutputFile::~OutputFile() {
    try {
        close();
    } catch (const CommandError&) {
        // The command that owns the file is already ending with an error.
    }
}

void OutputFile::write(const std::uint8_t* data, std::size_t count) {
    position_ += static_cast<std::int64_t>(count);
    if (buffered_ + count > kBufferSize) {
        flush();
        if (count >= kBufferSize) {
            writeThrough(data, count);
            return;
        }
    }
    if (!buffer_) {
        buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize);
    }
    std::memcpy(buffer_.get() + buffered_, data, count);
    buffered_ += count;
}

void OutputFile::writeAt(std::int64_t offset, const std::uint8_t* data, std::size_t count) {
    if (offset < 0 ||
        static_cast<std::uint64_t>(offset) + count > static_cast<std::uint64_t>(position_)) {
        throw std::out_of_range("writeAt past the bytes written to " + path_);
    }
    flush();
    if (file_ == kNoFile || !native::writeAllAt(file_, offset, data, count)) {
        throw CommandError("Stream write error");
    }
}

void OutputFile::flush() {
    if (buffered_ > 0) {
        std::size_t count = buffered_;
        buffered_ = 0;
        writeThrough(buffer_.get(), count);
    }
}

void OutputFile::close() {
    if (file_ == kNoFile) {
        return;
    }
    try {
        flush();
    } catch (...) {
        native::close(file_);
        file_ = kNoFile;
        throw;
    }
    const bool closed = native::close(file_);
    file_ = kNoFile;
    if (!closed) {
        throw CommandError("Stream write error");
    }
}

void OutputFile::writeThrough(const std::uint8_t* data, std::size_t count) {
    if (file_ == kNoFile || !native::writeAll(file_, data, count)) {
        throw CommandError("Stream write error");
    }
}

bool InputFile::hasMore() {
    if (position_ >= knownSize_) {
        knownSize_ = size();
    }
    return position_ < knownSize_;
}

namespace {

CommandError endedBeforeItsSize(const InputFile& source) {
    return CommandError("Read error in file \"" + source.path() +
                        "\". The file ended before its size");
}

}  // namespace

std::int64_t readBlock(InputFile& source, std::uint8_t* buffer, std::int64_t count) {
    const std::int64_t got = source.read(buffer, count);
    if (got <= 0) {
        throw endedBeforeItsSize(source);
    }
    return got;
}

std::int64_t readNextBlock(InputFile& source, std::uint8_t* buffer, std::int64_t count) {
    const std::int64_t got = source.read(buffer, count);
    // The read that found nothing made the position the size known, so
    // hasMore() asks the system for the size now.
    if (got == 0 && source.hasMore()) {
        throw endedBeforeItsSize(source);
    }
    return got;
}

bool regularFileExists(const std::string& path) {
    return fileKindAt(path) == FileKind::Regular;
}

}  // namespace tarnwick
