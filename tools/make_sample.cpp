// tarnwick-sample DIR [--seconds N] [--encoded [--subpictures SHAPES]]: writes
// the sample disc layout.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "base/paths.h"
#include "cli/utf8_console.h"
#include "sample/encoded_sample.h"
#include "sample/sample_disc.h"

namespace {

// Prints the usage text to stderr and returns 2, the exit status main uses for every command-line
// error; a failure while writing gives 1.
int usage() {
    std::fputs(
        "usage: tarnwick-sample DIR [--seconds N] [--encoded [--subpictures S0,S1,S2]]\n"
        "writes DIR/HVDVD_TS/FEATURE_1.EVO and FEATURE_2.EVO (a feature of N seconds in all,\n"
        "default 8, about 0.9 MB per second), FEATURE_3.EVO (the half-second epilogue of an\n"
        "extended cut) and DIR/ADV_OBJ/VPLST000.XPL\n"
        "  --encoded  the same layout with streams that players decode, made with ffmpeg\n"
        "             (libx264, eac3, dca, truehd): H.264 video, two E-AC-3, DTS, LPCM and\n"
        "             TrueHD audio, about 2.9 MB per second; a piece of at most 10 seconds\n"
        "             is encoded once and repeated\n"
        "  --subpictures  how each of the three subpicture streams is carried:\n"
        "             first-pts (the default: each unit from a packet on, its PTS on the\n"
        "             first), every-pts (on every packet), padded (700-byte packets, a\n"
        "             padding pack after each), back-to-back (units cut where a pack is\n"
        "             full), pairs (smaller units, two to a packet), late (none in\n"
        "             FEATURE_1.EVO), damaged (every unit's control sequences out of reach)\n",
        stderr);
    return 2;
}

using tarnwick::sample::SubpictureShape;

// Looks `name` up by exact, case-sensitive comparison in a fixed table. An unknown or empty name
// gives nullopt.
std::optional<SubpictureShape> shapeNamed(std::string_view name) {
    const std::pair<std::string_view, SubpictureShape> names[] = {
        {"first-pts", SubpictureShape::FirstPacketPts},
        {"every-pts", SubpictureShape::EveryPacketPts},
        {"padded", SubpictureShape::PaddedPackets},
        {"back-to-back", SubpictureShape::BackToBack},
        {"pairs", SubpictureShape::Pairs},
        {"late", SubpictureShape::StartsLate},
        {"damaged", SubpictureShape::DamagedOnly},
    };
    for (const auto& [text, shape] : names) {
        if (name == text) {
            return shape;
        }
    }
    return std::nullopt;
}

// Three shapes, comma-separated.
std::optional<tarnwick::sample::SubpictureShapes> shapesNamed(std::string_view list) {
    tarnwick::sample::SubpictureShapes shapes{};
    for (std::size_t n = 0; n < shapes.size(); ++n) {
        const std::size_t comma = list.find(',');
        // A comma must follow each name but the last, and the last must have none. With three
        // slots, "a,b" fails in the second round, which finds no comma, and "a,b,c,d" fails in the
        // third, which still finds one.
        if ((comma == std::string_view::npos) != (n + 1 == shapes.size())) {
            return std::nullopt;
        }
        // An empty field, as in "first-pts,,late", reaches this call as an empty view and fails
        // here.
        const auto shape = shapeNamed(list.substr(0, comma));
        if (!shape) {
            return std::nullopt;
        }
        shapes[n] = *shape;
        // After the last name the rest is emptied explicitly, because substr(npos + 1) would wrap
        // to 0 and keep the whole list.
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return shapes;
}

}  // namespace

int main(int argc, char** argv) {
    tarnwick::cli::useUtf8Console(argc, argv);
    // The directory must come first; options are read from argv[2] on.
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        return usage();
    }
    int seconds = 8;
    bool encoded = false;
    std::optional<tarnwick::sample::SubpictureShapes> shapes;
    for (int i = 2; i < argc; ++i) {
        // An option that is missing its value, such as a trailing "--seconds", falls through to
        // usage.
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            char* end = nullptr;
            seconds = static_cast<int>(std::strtol(argv[++i], &end, 10));
            // strtol leaves end on the first unread character, so "8s" and "abc" are rejected.
            // Values below 2 are refused here, as writeSampleDisc would also refuse them.
            if (end == nullptr || *end != '\0' || seconds < 2) {
                std::fputs("tarnwick-sample: --seconds takes a whole number of at least 2\n",
                           stderr);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--encoded") == 0) {
            encoded = true;
        } else if (std::strcmp(argv[i], "--subpictures") == 0 && i + 1 < argc) {
            // A repeated option replaces the earlier value, as with --seconds.
            shapes = shapesNamed(argv[++i]);
            if (!shapes) {
                std::fputs(
                    "tarnwick-sample: --subpictures takes three shapes, e.g. "
                    "every-pts,back-to-back,pairs\n",
                    stderr);
                return 2;
            }
        } else {
            return usage();
        }
    }
    // Shapes only ever reach the encoded writer, so giving them without --encoded is an error
    // rather than being ignored.
    if (shapes && !encoded) {
        std::fputs("tarnwick-sample: --subpictures goes with --encoded\n", stderr);
        return 2;
    }
    try {
        using tarnwick::utf8FromPath;
        const auto root = tarnwick::pathFromUtf8(argv[1]);
        // Without --subpictures, the encoded writer gets a value-initialised SubpictureShapes. The
        // piece length is always kLongestSamplePiece here, since no option sets it.
        const auto disc = encoded ? tarnwick::sample::writeEncodedSampleDisc(
                                        root, seconds, tarnwick::sample::kLongestSamplePiece,
                                        shapes.value_or(tarnwick::sample::SubpictureShapes{}))
                                  : tarnwick::sample::writeSampleDisc(root, seconds);
        // Prints the written paths one per line: feature 1, 2, 3, then the playlist.
        std::printf("%s\n%s\n%s\n%s\n", utf8FromPath(disc.feature1).c_str(),
                    utf8FromPath(disc.feature2).c_str(), utf8FromPath(disc.feature3).c_str(),
                    utf8FromPath(disc.playlist).c_str());
    } catch (const std::exception& error) {
        // Any std::exception, including std::runtime_error from the writers, ends the program with
        // status 1.
        std::fprintf(stderr, "tarnwick-sample: %s\n", error.what());
        return 1;
    }
    return 0;
}
