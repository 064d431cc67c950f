/*
 * Parses a whole Matroska file into a MatroskaView. It first requires exactly an EBML header and
 * one Segment whose known size reaches the file's end. Then it reads DocType, lists the Segment's
 * children, and fills in, in order, the seek index, TimestampScale and Duration from Info, the
 * clusters with their blocks, and the cues. readCluster appends to the view's shared blocks and
 * clusters vectors, so a block's cluster index and a cluster's firstBlock line up. Every required
 * child that is missing becomes a std::runtime_error through `required`.
 */
#include "tests/matroska/matroska_view.h"

#include <stdexcept>

namespace tarnwick::test {
namespace {

// The IDs this reader looks for, as the format defines them.
constexpr std::uint32_t kEbmlHeader = 0x1A45DFA3;
constexpr std::uint32_t kDocType = 0x4282;
constexpr std::uint32_t kSegment = 0x18538067;
constexpr std::uint32_t kSeekHead = 0x114D9B74;
constexpr std::uint32_t kSeek = 0x4DBB;
constexpr std::uint32_t kSeekId = 0x53AB;
constexpr std::uint32_t kSeekPosition = 0x53AC;
constexpr std::uint32_t kInfo = 0x1549A966;
constexpr std::uint32_t kTimestampScale = 0x2AD7B1;
constexpr std::uint32_t kDuration = 0x4489;
constexpr std::uint32_t kCluster = 0x1F43B675;
constexpr std::uint32_t kClusterTimestamp = 0xE7;
constexpr std::uint32_t kSimpleBlock = 0xA3;
constexpr std::uint32_t kBlockGroup = 0xA0;
constexpr std::uint32_t kBlock = 0xA1;
constexpr std::uint32_t kBlockDuration = 0x9B;
constexpr std::uint32_t kReferenceBlock = 0xFB;
constexpr std::uint32_t kCues = 0x1C53BB6B;
constexpr std::uint32_t kCuePoint = 0xBB;
constexpr std::uint32_t kCueTime = 0xB3;
constexpr std::uint32_t kCueTrackPositions = 0xB7;
constexpr std::uint32_t kCueTrack = 0xF7;
constexpr std::uint32_t kCueClusterPosition = 0xF1;
constexpr std::uint32_t kCueRelativePosition = 0xF0;

// Turns an absent optional child into a runtime_error naming what was missing.
EbmlElement required(const std::optional<EbmlElement>& element, const char* what) {
    if (!element) {
        throw std::runtime_error(std::string("Matroska: no ") + what);
    }
    return *element;
}

// Must run on clusters in file order: the indices it records are the current sizes of the view's
// vectors.
void readCluster(MatroskaView& view, const EbmlElement& element) {
    const EbmlBytes& file = view.file;
    ViewCluster cluster;
    cluster.position = element.start;
    cluster.data = element.data;
    cluster.timeMs = ebmlUnsigned(
        file, required(ebmlChild(file, element, kClusterTimestamp), "cluster timestamp"));
    // The index the first block will get. A cluster without blocks shares this value with the next
    // cluster.
    cluster.firstBlock = view.blocks.size();
    for (const EbmlElement& child : ebmlChildren(file, element)) {
        // Children that are neither kind of block, such as the timestamp, are skipped.
        if (child.id != kSimpleBlock && child.id != kBlockGroup) {
            continue;
        }
        ViewBlock block;
        block.position = child.start;
        // The cluster is pushed only after this loop, so the current count is this cluster's
        // index.
        block.cluster = view.clusters.size();
        block.inGroup = child.id == kBlockGroup;
        const EbmlElement blockElement =
            block.inGroup ? required(ebmlChild(file, child, kBlock), "block") : child;
        const EbmlBlock read = ebmlBlock(file, blockElement);
        block.track = read.track;
        // Raw ticks are added without applying timestampScale: a cluster at 40000 and a relative
        // time of -32768 give 7232.
        block.timeMs = static_cast<std::int64_t>(cluster.timeMs) + read.relativeTime;
        block.frame = read.frame;
        if (block.inGroup) {
            if (const auto duration = ebmlChild(file, child, kBlockDuration)) {
                block.durationMs = ebmlUnsigned(file, *duration);
            }
            if (const auto reference = ebmlChild(file, child, kReferenceBlock)) {
                block.referenceMs = ebmlSigned(file, *reference);
            }
            // A grouped block counts as a key frame only when it has no ReferenceBlock.
            block.keyFrame = !block.referenceMs;
        } else {
            // In a SimpleBlock, the key-frame bit is the top bit of the flags byte.
            block.keyFrame = (read.flags & 0x80) != 0;
        }
        view.blocks.push_back(std::move(block));
    }
    view.clusters.push_back(cluster);
}

}  // namespace

// Returns the first match among the Segment's children, in file order.
std::optional<EbmlElement> MatroskaView::topLevelElement(std::uint32_t id) const {
    for (const EbmlElement& element : topLevel) {
        if (element.id == id) {
            return element;
        }
    }
    return std::nullopt;
}

MatroskaView viewMatroska(const EbmlBytes& file) {
    MatroskaView view;
    // The view keeps its own copy of the bytes; every element offset refers to it.
    view.file = file;
    const auto levelZero = ebmlElements(file, 0, file.size());
    // Anything else at the top level, even a third element after the Segment, is refused.
    if (levelZero.size() != 2 || levelZero[0].id != kEbmlHeader || levelZero[1].id != kSegment) {
        throw std::runtime_error("Matroska: not an EBML header and one Segment");
    }
    view.docType = ebmlString(file, required(ebmlChild(file, levelZero[0], kDocType), "DocType"));
    view.segment = levelZero[1];
    if (view.segment.unknownSize || view.segment.end() != file.size()) {
        throw std::runtime_error("Matroska: the Segment's size is not the rest of the file");
    }
    view.topLevel = ebmlChildren(file, view.segment);

    if (const auto seekHead = view.topLevelElement(kSeekHead)) {
        for (const EbmlElement& seek : ebmlChildrenWithId(file, *seekHead, kSeek)) {
            // SeekID's data is the ID's bytes, marker included. Folding them big-endian gives
            // values like 0x1549A966, as in the constants. A repeated ID keeps the later position.
            const EbmlBytes id =
                ebmlBinary(file, required(ebmlChild(file, seek, kSeekId), "SeekID"));
            std::uint32_t value = 0;
            for (const std::uint8_t byte : id) {
                value = value << 8 | byte;
            }
            view.seekHead[value] =
                ebmlUnsigned(file, required(ebmlChild(file, seek, kSeekPosition), "SeekPosition"));
        }
    }
    // Info and its TimestampScale are required; Duration is optional.
    const EbmlElement info = required(view.topLevelElement(kInfo), "Info");
    view.timestampScale =
        ebmlUnsigned(file, required(ebmlChild(file, info, kTimestampScale), "TimestampScale"));
    if (const auto duration = ebmlChild(file, info, kDuration)) {
        view.durationMs = ebmlFloat(file, *duration);
    }
    for (const EbmlElement& element : view.topLevel) {
        if (element.id == kCluster) {
            // Clusters are read in file order, so blocks keep their file order across clusters.
            readCluster(view, element);
        }
    }
    if (const auto cues = view.topLevelElement(kCues)) {
        for (const EbmlElement& point : ebmlChildrenWithId(file, *cues, kCuePoint)) {
            // Only the first CueTrackPositions of each CuePoint is read.
            const EbmlElement positions =
                required(ebmlChild(file, point, kCueTrackPositions), "CueTrackPositions");
            ViewCue cue;
            cue.timeMs = ebmlUnsigned(file, required(ebmlChild(file, point, kCueTime), "CueTime"));
            cue.track =
                ebmlUnsigned(file, required(ebmlChild(file, positions, kCueTrack), "CueTrack"));
            cue.clusterPosition = ebmlUnsigned(
                file,
                required(ebmlChild(file, positions, kCueClusterPosition), "CueClusterPosition"));
            cue.relativePosition = ebmlUnsigned(
                file,
                required(ebmlChild(file, positions, kCueRelativePosition), "CueRelativePosition"));
            view.cues.push_back(cue);
        }
    }
    return view;
}

}  // namespace tarnwick::test
