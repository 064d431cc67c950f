// The parts of the command helpers that are the same on every platform; the
// running of commands lives in command_posix.cpp and command_win32.cpp.
#include "sample/command.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <system_error>

#include "base/paths.h"

namespace tarnwick::sample {

std::vector<std::string> filesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(utf8FromPath(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A folder of a random name, made only if no folder has that name yet.
TempDir::TempDir(const std::string& hint) {
    std::random_device seed;
    std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
        const std::filesystem::path candidate = base / (hint + "_" + suffix);
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

std::string TempDir::file(const std::string& name) const {
    return utf8FromPath(path_ / pathFromUtf8(name));
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace tarnwick::sample
