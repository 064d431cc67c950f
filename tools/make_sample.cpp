// tarnwick-sample DIR [--seconds N] [--encoded]: writes the sample disc layout.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "cli/utf8_console.h"
#include "engine/paths.h"
#include "tools/encoded_sample.h"
#include "tools/sample_disc.h"

namespace {

int usage() {
    std::fputs(
        "usage: tarnwick-sample DIR [--seconds N] [--encoded]\n"
        "writes DIR/HVDVD_TS/FEATURE_1.EVO and FEATURE_2.EVO (a feature of N seconds in all,\n"
        "default 8, about 0.9 MB per second), FEATURE_3.EVO (the half-second epilogue of an\n"
        "extended cut) and DIR/ADV_OBJ/VPLST000.XPL\n"
        "  --encoded  the same layout with streams that players decode, made with ffmpeg\n"
        "             (libx264, eac3, dca, truehd): H.264 video, two E-AC-3, DTS, LPCM and\n"
        "             TrueHD audio, about 2.9 MB per second; a piece of at most 10 seconds\n"
        "             is encoded once and repeated\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    tarnwick::cli::useUtf8Console(argc, argv);
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        return usage();
    }
    int seconds = 8;
    bool encoded = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            char* end = nullptr;
            seconds = static_cast<int>(std::strtol(argv[++i], &end, 10));
            if (end == nullptr || *end != '\0' || seconds < 2) {
                std::fputs("tarnwick-sample: --seconds takes a whole number of at least 2\n",
                           stderr);
                return 2;
            }
        } else if (std::strcmp(argv[i], "--encoded") == 0) {
            encoded = true;
        } else {
            return usage();
        }
    }
    try {
        using tarnwick::utf8FromPath;
        const auto root = tarnwick::pathFromUtf8(argv[1]);
        const auto disc = encoded ? tarnwick::sample::writeEncodedSampleDisc(root, seconds)
                                  : tarnwick::sample::writeSampleDisc(root, seconds);
        std::printf("%s\n%s\n%s\n%s\n", utf8FromPath(disc.feature1).c_str(),
                    utf8FromPath(disc.feature2).c_str(), utf8FromPath(disc.feature3).c_str(),
                    utf8FromPath(disc.playlist).c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tarnwick-sample: %s\n", error.what());
        return 1;
    }
    return 0;
}
