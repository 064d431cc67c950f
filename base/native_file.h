#pragma once

#include <cstddef>
#include <cstdint>

#include "base/file_io.h"

// What each platform's file layer gives the parts of the files that are the
// same everywhere (the output buffer, its flushes and errors).
namespace tarnwick::native {

// Writes all of `count` bytes at the file's position; false when the system
// takes fewer (a full disk, a size limit) or fails.
bool writeAll(NativeFile file, const std::uint8_t* data, std::size_t count);

// Writes all of `count` bytes at `offset`, leaving the position where the
// next writeAll goes as it was.
bool writeAllAt(NativeFile file, std::int64_t offset, const std::uint8_t* data, std::size_t count);

// Releases the file; false when the system reports that what was written
// did not all arrive.
bool close(NativeFile file);

}  // namespace tarnwick::native
