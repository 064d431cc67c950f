#pragma once

#include "analysis/analyser.h"

namespace tarnwick {

// Describes the first sync frames of a Dolby Digital Plus audio packet: each
// frame's kind (Dolby Digital or Dolby Digital Plus, by its bsid), bit rate,
// sampling rate, coding mode and bsid, up to and including the first frame
// whose header is accepted. The report names the input's slot; the rates come
// from the input's tables. The accepted header's rates and channels are also
// given as findings.
AnalyserResult DDinfo(const AnalyserInput& input);

}  // namespace tarnwick
