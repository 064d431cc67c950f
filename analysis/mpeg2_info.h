#pragma once

#include "analysis/analyser.h"

namespace tarnwick {

// Describes the first packet of an MPEG-2 video stream: pictures before the
// first sequence header, that header's size, aspect ratio, frame rate and bit
// rate, the progressive flag of the first sequence extension, every picture
// with an illegal coding type, and the first video PTS. The DTS does not
// enter the report. What the first sequence header says is also given as
// findings.
AnalyserResult MPEG2info(const AnalyserInput& input);

}  // namespace tarnwick
