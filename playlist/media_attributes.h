#pragma once

#include <string>

namespace tarnwick {

struct CodecTables;

// The work done on each tag while the playlist is scanned: the playlist's
// name and the codec names of its attribute items. Each attribute is looked up
// through its own holder, which keeps its last value for the whole command.
class MediaAttributeReader {
  public:
    explicit MediaAttributeReader(CodecTables& codecs) : codecs_(codecs) {}

    // Throws CommandError when an attribute item's "index" is no integer.
    void onTag(const std::string& line);

    const std::string& playlistName() const { return playlistName_; }

  private:
    CodecTables& codecs_;
    std::string playlistName_;
    std::string videoIndex_;
    std::string videoCodec_;
    std::string audioIndex_;
    std::string audioChannels_;
    std::string audioCodec_;
    std::string subpictureIndex_;
    std::string subpictureCodec_;
};

}  // namespace tarnwick
