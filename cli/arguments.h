#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarnwick::cli {

// A stream box named on the command line: v0, v1, a00-a15, s00-s15.
struct BoxName {
    char family = 'v';  // 'v' video, 'a' audio, 's' subpicture
    int slot = 0;
    bool operator==(const BoxName&) const = default;
};

struct Arguments {
    std::string command;  // "read", "demux", "xpl" or "rebuild"
    std::string source;
    std::optional<std::string> playlist;  // "xpl": its PLAYLIST; "demux": --playlist
    bool showTags = false;                // "xpl": print the tag list
    bool showTree = false;                // "xpl": print the tree
    bool help = false;
    bool noContinue = false;
    bool full = false;
    bool noCountFrames = false;
    bool noDetails = false;
    std::optional<std::string> outputFolder;
    std::optional<std::vector<BoxName>> streams;
    std::optional<std::vector<std::string>> extensions;  // video, audio, subpicture
};

// Throws UsageError with a short reason when the arguments make no sense.
Arguments parseArguments(const std::vector<std::string>& args);

struct UsageError {
    std::string reason;
};

// "v0" -> video 0, "a03" -> audio 3, "s15" -> subpicture 15.
std::optional<BoxName> parseBoxName(const std::string& text);

// The usage text of one command, or of all when the command is unknown.
std::string usageText(const std::string& command);

}  // namespace tarnwick::cli
