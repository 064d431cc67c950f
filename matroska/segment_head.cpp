/*
 * Builds the elements at the head of the file: the EBML header naming the matroska document type,
 * and the segment Info. Info includes a Duration placeholder, and its offset is reported so the
 * writer can overwrite the Duration once the end time is known.
 */
#include "matroska/segment_head.h"

#include "base/utf8_text.h"
#include "matroska/element_ids.h"

namespace tarnwick::matroska {

Bytes ebmlHeader() {
    EbmlBuffer fields;
    fields.putUnsigned(kEbmlVersion, 1);
    fields.putUnsigned(kEbmlReadVersion, 1);
    fields.putUnsigned(kEbmlMaxIdLength, 4);
    fields.putUnsigned(kEbmlMaxSizeLength, 8);
    fields.putString(kDocType, "matroska");
    fields.putUnsigned(kDocTypeVersion, 4);
    fields.putUnsigned(kDocTypeReadVersion, 2);
    EbmlBuffer header;
    header.putMaster(kEbmlHeader, fields);
    return header.bytes();
}

InfoElement infoElement(const SegmentInfo& info) {
    EbmlBuffer fields;
    fields.putUnsigned(kTimestampScale, kTimestampScaleNs);
    // Both application fields carry the same cleaned text. The Title is omitted when its cleaned
    // text is empty.
    const std::string application = cleanText(info.application);
    fields.putString(kMuxingApp, application);
    fields.putString(kWritingApp, application);
    if (const std::string title = cleanText(info.title); !title.empty()) {
        fields.putString(kTitle, title);
    }
    // This offset is measured within the fields. Adding the length of Info's own head below turns
    // it into an offset from the start of the Info element.
    const std::size_t durationInFields = fields.size();
    // A later durationElement(endNs) has to take the same number of bytes as this placeholder, so
    // that overwriting it leaves the following elements in place.
    fields.putBytes(durationElement(0));

    EbmlBuffer element;
    element.putMaster(kInfo, fields);
    const std::size_t head = element.size() - fields.size();
    return {element.bytes(), head + durationInFields};
}

Bytes durationElement(std::int64_t endNs) {
    EbmlBuffer element;
    // A time of 0 or less writes a Void of kDurationElementBytes instead of a Duration. Otherwise
    // the time is converted into units of the timestamp scale.
    if (endNs > 0) {
        element.putFloat(kDuration,
                         static_cast<double>(endNs) / static_cast<double>(kTimestampScaleNs));
    } else {
        element.putVoid(kDurationElementBytes);
    }
    return element.bytes();
}

}  // namespace tarnwick::matroska
