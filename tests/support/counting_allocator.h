#pragma once

// Counts the bytes that the program holds through operator new, for tests
// that bound what some work costs. Linked into a test program of its own,
// it replaces the global operator new and delete there (allocations of
// more than the default alignment are not counted).

#include <cstddef>

namespace tarnwick::test {

// Bytes held now through operator new.
std::size_t heldBytes();
// The most bytes held at once since the last reset; a reset starts from
// what is held now.
std::size_t peakHeldBytes();
void resetPeakHeldBytes();

}  // namespace tarnwick::test
