#pragma once

// The elements that open a Matroska file: the EBML header that names the
// document type, and the segment's Info.

#include <cstddef>
#include <cstdint>

#include "matroska/ebml.h"
#include "matroska/segment_info.h"

namespace tarnwick::matroska {

// Block times count in this many nanoseconds: milliseconds, as mkvmerge
// writes by default. A cluster's blocks then reach 32.767 s either side of
// its time, and a frame's time is rounded to the nearest millisecond.
inline constexpr std::int64_t kTimestampScaleNs = 1'000'000;

// The EBML header of a "matroska" document. DocTypeVersion 4 for
// LanguageIETF; readers need version 2 (SimpleBlock) to read the file.
Bytes ebmlHeader();

// The Info element, with room for the Duration that only the end of the
// file knows: `durationAt` is the offset of an 11-byte Duration element in
// `bytes`, which durationElement() fills in later.
struct InfoElement {
    Bytes bytes;
    std::size_t durationAt = 0;
};
InfoElement infoElement(const SegmentInfo& info);

// The 11 bytes of the Duration element for a file whose frames end at
// `endNs`, in units of the timestamp scale; a Void of the same length when
// they end at 0 (a Duration must be above 0).
Bytes durationElement(std::int64_t endNs);
inline constexpr std::size_t kDurationElementBytes = 11;

}  // namespace tarnwick::matroska
