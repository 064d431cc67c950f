#include "cli/arguments.h"

#include <cctype>
#include <sstream>

namespace tarnwick::cli {

namespace {

std::vector<std::string> splitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, ',')) {
        parts.push_back(part);
    }
    if (!text.empty() && text.back() == ',') {
        parts.emplace_back();
    }
    return parts;
}

bool isOption(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-';
}

// xpl PLAYLIST [--evo SOURCE] [--tags] [--tree]
Arguments parseXplArguments(const std::vector<std::string>& args) {
    Arguments parsed;
    parsed.command = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            parsed.help = true;
        } else if (arg == "--evo") {
            if (i + 1 >= args.size()) {
                throw UsageError{arg + " needs a value"};
            }
            parsed.source = args[++i];
        } else if (arg == "--tags") {
            parsed.showTags = true;
        } else if (arg == "--tree") {
            parsed.showTree = true;
        } else if (isOption(arg)) {
            throw UsageError{"unknown option '" + arg + "'"};
        } else if (!parsed.playlist) {
            parsed.playlist = arg;
        } else {
            throw UsageError{"more than one PLAYLIST given"};
        }
    }
    if (!parsed.help && !parsed.playlist) {
        throw UsageError{"no PLAYLIST given"};
    }
    return parsed;
}

}  // namespace

std::optional<BoxName> parseBoxName(const std::string& text) {
    if (text.size() < 2 || text.size() > 3) {
        return std::nullopt;
    }
    BoxName box;
    box.family = text[0];
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            return std::nullopt;
        }
    }
    box.slot = std::stoi(text.substr(1));
    const int boxes = box.family == 'v' ? 2 : (box.family == 'a' || box.family == 's') ? 16 : 0;
    if (box.slot >= boxes) {
        return std::nullopt;
    }
    return box;
}

Arguments parseArguments(const std::vector<std::string>& args) {
    Arguments parsed;
    if (args.empty()) {
        throw UsageError{"no command given"};
    }
    parsed.command = args[0];
    if (parsed.command == "--help" || parsed.command == "-h" || parsed.command == "help") {
        parsed.help = true;
        parsed.command.clear();
        return parsed;
    }
    if (parsed.command == "xpl") {
        return parseXplArguments(args);
    }
    if (parsed.command != "read" && parsed.command != "demux" && parsed.command != "rebuild") {
        throw UsageError{"unknown command '" + parsed.command + "'"};
    }
    const bool demux = parsed.command == "demux";
    // Rebuild writes one file from the chosen streams: an output folder and
    // the streams, but no extensions.
    const bool writes = demux || parsed.command == "rebuild";
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) {
                throw UsageError{arg + " needs a value"};
            }
            return args[++i];
        };
        if (arg == "--help" || arg == "-h") {
            parsed.help = true;
        } else if (arg == "--no-continue") {
            parsed.noContinue = true;
        } else if (arg == "--full") {
            parsed.full = true;
        } else if (arg == "--no-count-frames") {
            parsed.noCountFrames = true;
        } else if (arg == "--no-details") {
            parsed.noDetails = true;
        } else if (writes && (arg == "-o" || arg == "--output")) {
            parsed.outputFolder = value();
        } else if (writes && arg == "--streams") {
            std::vector<BoxName> boxes;
            for (const std::string& name : splitCommas(value())) {
                const auto box = parseBoxName(name);
                if (!box) {
                    throw UsageError{"'" + name +
                                     "' names no stream box (v0, v1, a00-a15, s00-s15)"};
                }
                boxes.push_back(*box);
            }
            parsed.streams = boxes;
        } else if (demux && arg == "--playlist") {
            parsed.playlist = value();
        } else if (demux && arg == "--ext") {
            auto extensions = splitCommas(value());
            if (extensions.size() != 3) {
                throw UsageError{"--ext takes three extensions: VIDEO,AUDIO,SUB"};
            }
            for (const auto& extension : extensions) {
                if (extension.size() > 5) {
                    throw UsageError{"an extension has at most 5 characters: '" + extension + "'"};
                }
            }
            parsed.extensions = extensions;
        } else if (isOption(arg)) {
            throw UsageError{"unknown option '" + arg + "'"};
        } else if (parsed.source.empty()) {
            parsed.source = arg;
        } else {
            throw UsageError{"more than one SOURCE given"};
        }
    }
    if (!parsed.help && parsed.source.empty()) {
        throw UsageError{"no SOURCE given"};
    }
    return parsed;
}

std::string usageText(const std::string& command) {
    const std::string read =
        "usage: tarnwick-cli read SOURCE [--no-continue] [--full] [--no-count-frames]\n"
        "                         [--no-details]\n"
        "Reads an EVO or VOB file and reports its streams (\"Read EVO\").\n"
        "  --no-continue      do not go on into FEATURE_2.EVO after FEATURE_1.EVO\n"
        "  --full             read the whole file, not only its first ~300 MB\n"
        "  --no-count-frames  do not count the video frames\n"
        "  --no-details       no first time stamps and stream details\n";
    const std::string demux =
        "usage: tarnwick-cli demux SOURCE [-o DIR] [--streams LIST] [--no-continue] [--full]\n"
        "                          [--no-count-frames] [--no-details] [--ext VIDEO,AUDIO,SUB]\n"
        "Reads the file as \"read\" does, then writes the chosen streams into one file each\n"
        "(\"Demux\").\n"
        "  -o DIR             output folder (default: the current folder)\n"
        "  --streams LIST     the streams to write, e.g. v0,a00,a03,s02 (default: all found)\n"
        "  --ext V,A,S        output extensions (default: mpv,mpa,sup)\n"
        "  --playlist FILE    read this VPLST000.XPL after the source (\"Read XPL\"), so that\n"
        "                     the files are named after the playlist's tracks; the title is\n"
        "                     found by the source's name, which is FEATURE_1_2 after a read\n"
        "                     that went on into FEATURE_2.EVO (see --no-continue)\n"
        "  --no-continue, --full, --no-count-frames, --no-details: as for \"read\"\n";
    const std::string xpl =
        "usage: tarnwick-cli xpl PLAYLIST [--evo SOURCE] [--tags] [--tree]\n"
        "Reads a VPLST000.XPL and shows the title that plays SOURCE (\"Read XPL\"): its\n"
        "tracks are logged with the labels that name demultiplexed files.\n"
        "  --evo SOURCE       the EVO file whose title is looked for (by its name)\n"
        "  --tags             print the playlist's tags, one per line (only the title's\n"
        "                     when it was found)\n"
        "  --tree             print the title's information, tracks and chapters\n";
    const std::string rebuild =
        "usage: tarnwick-cli rebuild SOURCE [-o DIR] [--streams LIST] [--no-continue]\n"
        "Reads the file as \"read\" does, then writes a copy of it that keeps only the chosen\n"
        "streams, numbered anew (\"Rebuild\"): MOVIE.EVO gives MOVIE.rebuilt.EVO. A feature\n"
        "in two files goes into one copy, FEATURE_1_2_2.rebuilt.EVO (\"read\" and \"rebuild\"\n"
        "each mark the name with \"_2\", as in the window).\n"
        "  -o DIR             output folder (default: the current folder)\n"
        "  --streams LIST     the streams to keep, e.g. v0,a00,a03,s02 (default: all found)\n"
        "  --no-continue      do not go on into FEATURE_2.EVO after FEATURE_1.EVO\n"
        "  --full, --no-count-frames, --no-details: as for \"read\"\n";
    if (command == "read") {
        return read;
    }
    if (command == "demux") {
        return demux;
    }
    if (command == "xpl") {
        return xpl;
    }
    if (command == "rebuild") {
        return rebuild;
    }
    return "usage: tarnwick-cli read|demux|rebuild SOURCE [options]\n"
           "       tarnwick-cli xpl PLAYLIST [options]   (--help after a command for more)\n\n" +
           read + "\n" + demux + "\n" + xpl + "\n" + rebuild;
}

}  // namespace tarnwick::cli
