#pragma once

#include "analysis/analyser.h"

namespace tarnwick {

// Describes the first packet of an H.264 (Annex B byte stream) video stream:
// access units before the first I picture's delimiter, the first video PTS,
// and the profile and level of the first sequence parameter set. The DTS is
// not read. The profile and level are also given as findings.
AnalyserResult H264info(const AnalyserInput& input);

}  // namespace tarnwick
