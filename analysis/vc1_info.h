#pragma once

#include "analysis/analyser.h"

namespace tarnwick {

// Describes the first packet of a VC-1 (advanced profile) video stream:
// frames before the first sequence header, that header's profile, level,
// sizes, aspect ratio and frame rate, and the first video PTS. The DTS is not
// read; the PTS is printed with 16 digits. What the first sequence header
// says is also given as findings.
AnalyserResult VC1info(const AnalyserInput& input);

}  // namespace tarnwick
