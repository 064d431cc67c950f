#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace tarnwick {

struct ProgramState;
struct TitleSource;

// What the report covers besides the program state that a Read EVO (and a
// Demux) left.
struct ReportScope {
    std::string command;                 // "read" or "demux"
    const TitleSource* title = nullptr;  // when a playlist title was read
    // After a demux: each stream's file, from ProgramState::demuxedOutputs.
    bool demuxed = false;
};

// The version of the report's layout; docs/report.schema.json describes it.
inline constexpr int kReportVersion = 1;

// One JSON document of what the command found and did: the files read, every
// stream with its first time stamp, its delay after video stream 0, what its
// headers say and its frame count; with a title its clips, chapters and each
// stream's label and language; after a demux each stream's file. Keys keep a
// fixed order, so that the document reads well and diffs cleanly.
nlohmann::ordered_json buildReport(const ProgramState& state, const ReportScope& scope);

}  // namespace tarnwick
