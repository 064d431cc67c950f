#pragma once

// A Matroska file as a reader walks it, from tests/matroska/ebml_reader.h:
// the header, the segment's top-level elements, every cluster and block and
// the seek index, with times in milliseconds (the files' timestamp scale).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/matroska/ebml_reader.h"

namespace tarnwick::test {

struct ViewBlock {
    std::uint64_t track = 0;
    std::int64_t timeMs = 0;  // the cluster's time plus the block's own
    bool keyFrame = false;
    bool inGroup = false;  // a BlockGroup, not a SimpleBlock
    std::optional<std::uint64_t> durationMs;
    std::optional<std::int64_t> referenceMs;
    EbmlBytes frame;
    std::size_t cluster = 0;     // index into clusters
    std::uint64_t position = 0;  // of the SimpleBlock or BlockGroup, in the file
};

struct ViewCluster {
    std::uint64_t position = 0;  // of the Cluster, in the file
    std::uint64_t data = 0;      // of its data, in the file
    std::uint64_t timeMs = 0;
    std::size_t firstBlock = 0;  // index into blocks
};

struct ViewCue {
    std::uint64_t timeMs = 0;
    std::uint64_t track = 0;
    std::uint64_t clusterPosition = 0;
    std::uint64_t relativePosition = 0;
};

struct MatroskaView {
    EbmlBytes file;
    std::string docType;
    EbmlElement segment;
    std::vector<EbmlElement> topLevel;                // the segment's children, in order
    std::map<std::uint32_t, std::uint64_t> seekHead;  // ID -> position from the segment's data
    std::uint64_t timestampScale = 0;
    std::optional<double> durationMs;
    std::vector<ViewCluster> clusters;
    std::vector<ViewBlock> blocks;
    std::vector<ViewCue> cues;

    std::optional<EbmlElement> topLevelElement(std::uint32_t id) const;
};

// Throws std::runtime_error when the file does not open with an EBML header
// followed by a Segment whose size is known and reaches the file's end.
MatroskaView viewMatroska(const EbmlBytes& file);

}  // namespace tarnwick::test
