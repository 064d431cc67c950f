#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ps/stream_code.h"

namespace tarnwick::cli {

// A stream box named on the command line: v0, v1, a00-a15, s00-s15.
struct BoxName {
    char family = 'v';  // 'v' video, 'a' audio, 's' subpicture
    int slot = 0;
    bool operator==(const BoxName&) const = default;
};

// The stream kind of a box family letter; none for another letter.
std::optional<StreamKind> boxKind(char family);

// The name --json takes for standard output.
inline constexpr const char* kStandardOutput = "-";

struct Arguments {
    std::string command;  // "read", "demux", "mkv", "xpl" or "rebuild"
    std::string source;
    // "xpl": its PLAYLIST; "read" and "demux": --playlist, the title's playlist
    std::optional<std::string> playlist;
    std::optional<int> title;  // --title N: the playlist's title N instead of the source's
    bool showTags = false;     // "xpl": print the tag list
    bool showTree = false;     // "xpl": print the tree
    bool help = false;
    bool noContinue = false;
    bool full = false;
    bool noCountFrames = false;
    bool noDetails = false;
    bool progress = false;  // progress on standard error also when it is no terminal
    // Where the JSON report goes: a file, or kStandardOutput ("read --json").
    std::optional<std::string> json;
    std::optional<std::string> outputFolder;
    std::optional<std::string> outputFile;  // "mkv -o FILE"
    std::optional<std::vector<BoxName>> streams;
    std::optional<std::vector<std::string>> extensions;  // video, audio, subpicture
    // "--ext codec": files for a muxer (codec extensions, LPCM as WAV,
    // subpictures as PGS), as the window's "Files for muxing".
    bool filesForMuxing = false;
    bool subtitlesAsPgs = false;  // "--subtitles pgs"
    bool mkvmergeJob = false;     // "--mkvmerge": the window's "mkvmerge job"
};

// Throws UsageError with a short reason when the arguments make no sense.
Arguments parseArguments(const std::vector<std::string>& args);

struct UsageError {
    std::string reason;
};

// "v0" -> video 0, "a03" -> audio 3, "s15" -> subpicture 15.
std::optional<BoxName> parseBoxName(const std::string& text);

// The help text of one command, or of all when the command is unknown.
std::string usageText(const std::string& command);

// The usage lines of one command (of all when the command is unknown) and
// where to find more, for a usage error.
std::string usageReminder(const std::string& command);

}  // namespace tarnwick::cli
