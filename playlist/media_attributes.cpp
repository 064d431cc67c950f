#include "playlist/media_attributes.h"

#include <cstdint>
#include <string>

#include "playlist/attributes.h"
#include "playlist/codec_tables.h"

namespace tarnwick {

namespace {

// The entry of an item, or nullptr for an index that has none: such an item
// is passed over.
std::string* entryFor(CodecTables& codecs, StreamKind kind, const std::string& index) {
    const std::int32_t number = strToInt(index);
    return isAttributeItem(number) ? &codecs.entry(kind, number) : nullptr;
}

}  // namespace

void MediaAttributeReader::onTag(const std::string& line) {
    // Element names are matched as written, anywhere in the line.
    if (line.find("Playlist") != std::string::npos) {
        // The end tag holds no name, so the start tag's survives it.
        AttrValue(line, "displayName", playlistName_);
    }
    if (line.find("VideoAttributeItem") != std::string::npos) {
        AttrValue(line, "index", videoIndex_);
        if (std::string* entry = entryFor(codecs_, StreamKind::Video, videoIndex_)) {
            AttrValue(line, "codec", videoCodec_);
            *entry = videoCodec_;
        }
    }
    if (line.find("AudioAttributeItem") != std::string::npos) {
        AttrValue(line, "index", audioIndex_);
        if (std::string* entry = entryFor(codecs_, StreamKind::Audio, audioIndex_)) {
            AttrValue(line, "channels", audioChannels_);
            AttrValue(line, "codec", audioCodec_);
            *entry = audioCodec_ + (audioChannels_.empty() ? "" : "." + audioChannels_ + "ch");
        }
    }
    if (line.find("SubpictureAttributeItem") != std::string::npos) {
        AttrValue(line, "index", subpictureIndex_);
        if (std::string* entry = entryFor(codecs_, StreamKind::Subpicture, subpictureIndex_)) {
            AttrValue(line, "codec", subpictureCodec_);
            *entry = subpictureCodec_;
        }
    }
}

}  // namespace tarnwick
