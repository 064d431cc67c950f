#pragma once

#include <filesystem>

namespace tarnwick::test {

// Makes a symbolic link at `link` that leads to `target`. False when the
// system makes none for this user: Windows without developer mode or the
// right to make them, or wine. Tests then skip with kNoSymbolicLinks.
bool makeSymbolicLink(const std::filesystem::path& target, const std::filesystem::path& link);

inline constexpr const char* kNoSymbolicLinks = "this system makes no symbolic links for this user";

}  // namespace tarnwick::test
