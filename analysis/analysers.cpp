/*
 * Keeps one fixed table pairing each analysed coding with its analyser's name and function;
 * analyserFor walks it in order and returns nullptr when no entry matches.
 */
#include "analysis/analysers.h"

#include <array>

#include "analysis/dd_info.h"
#include "analysis/h264_info.h"
#include "analysis/mpeg2_info.h"
#include "analysis/vc1_info.h"

namespace tarnwick {

namespace {

constexpr std::array<AnalyserEntry, 4> kAnalysers = {{
    {AudioCoding::DolbyDigitalPlus, "DDinfo", DDinfo},
    {VideoCoding::Vc1, "VC1info", VC1info},
    {VideoCoding::Mpeg2, "MPEG2info", MPEG2info},
    {VideoCoding::H264, "H264info", H264info},
}};

}  // namespace

std::span<const AnalyserEntry> analysers() {
    return kAnalysers;
}

Analyser analyserFor(AnalysedCoding coding) {
    for (const AnalyserEntry& entry : kAnalysers) {
        // Variant equality needs the same alternative and the same value, so a video coding never
        // matches an audio one.
        if (entry.coding == coding) {
            return entry.analyse;
        }
    }
    return nullptr;
}

}  // namespace tarnwick
