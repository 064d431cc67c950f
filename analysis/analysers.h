#pragma once

#include <span>
#include <string_view>
#include <variant>

#include "analysis/analyser.h"
#include "ps/stream_code.h"

namespace tarnwick {

using Analyser = AnalyserResult (*)(const AnalyserInput&);

// The codings of both kinds that an analyser may be made for.
using AnalysedCoding = std::variant<VideoCoding, AudioCoding>;

struct AnalyserEntry {
    AnalysedCoding coding;
    std::string_view name;  // the analyser's own name, e.g. "DDinfo"
    Analyser analyse;
};

// Every analyser with the coding whose first packets it describes; a coding
// without one (Dolby Digital, DTS-HD, LPCM, MLP) gets no report.
std::span<const AnalyserEntry> analysers();

// The analyser of a coding, nullptr for a coding without one.
Analyser analyserFor(AnalysedCoding coding);

}  // namespace tarnwick
