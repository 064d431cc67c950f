#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarnwick::test {

struct CommandResult {
    int status = -1;     // exit status, or -1 when the command could not run
    std::string output;  // what it wrote to stdout
};

// Runs a shell command and collects its standard output.
CommandResult runCommand(const std::string& command);

// True when `name` is a program on the PATH (ffmpeg, ffprobe, mkvmerge, ...).
bool haveProgram(const std::string& name);

// Quotes a path or argument for the shell.
std::string shellQuote(const std::string& text);

// The names of the files in a folder, sorted.
std::vector<std::string> filesIn(const std::filesystem::path& folder);

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
  public:
    explicit TempDir(const std::string& hint = "tarnwick");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

}  // namespace tarnwick::test
