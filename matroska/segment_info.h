#pragma once

#include <cstdint>
#include <string>

namespace tarnwick::matroska {

// What the file says of itself.
struct SegmentInfo {
    std::string title;  // empty: none
    // The program that made the file, as MuxingApp and WritingApp.
    std::string application = "Tarnwick";
};

// A chapter of the file's one edition.
struct Chapter {
    std::int64_t startNs = 0;
    std::string name;
    std::string language;  // as TrackSettings::language
};

}  // namespace tarnwick::matroska
