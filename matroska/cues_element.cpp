/*
 * Builds the Cues element by turning each compact CuePoint record into a CuePoint element with one
 * CueTrackPositions child, in the order the records are given.
 */
#include "matroska/cues_element.h"

#include "matroska/element_ids.h"

namespace tarnwick::matroska {

Bytes cuesElement(std::span<const CuePoint> points) {
    EbmlBuffer cues;
    EbmlBuffer positions;
    EbmlBuffer point;
    for (const CuePoint& entry : points) {
        // Each point starts from empty buffers, so no child of one point is carried into the next.
        positions = {};
        positions.putUnsigned(kCueTrack, entry.track);
        positions.putUnsigned(kCueClusterPosition, entry.clusterPosition);
        positions.putUnsigned(kCueRelativePosition, entry.relativePosition);
        point = {};
        point.putUnsigned(kCueTime, entry.timeTicks);
        // The positions must be complete here, because putMaster takes its size field from the
        // positions' current length.
        point.putMaster(kCueTrackPositions, positions);
        cues.putMaster(kCuePoint, point);
    }
    EbmlBuffer element;
    element.putMaster(kCues, cues);
    return element.bytes();
}

}  // namespace tarnwick::matroska
