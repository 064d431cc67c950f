#pragma once

#include <cstdint>

// The bytes that name streams in an EVO or VOB file, and the codings the
// engine tells apart. Kept here so that no other file spells out bare ids.
namespace tarnwick {

// A stream and its coding, by the byte that identifies it in the file
// (stream_id, stream_id_extension or private stream 1 substream id).
using StreamCode = std::int32_t;
inline constexpr StreamCode kNoStream = -1;

namespace stream_id {
inline constexpr std::uint8_t kPackHeader = 0xBA;
inline constexpr std::uint8_t kSystemHeader = 0xBB;
inline constexpr std::uint8_t kProgramStreamMap = 0xBC;
inline constexpr std::uint8_t kPrivateStream1 = 0xBD;
inline constexpr std::uint8_t kPadding = 0xBE;
inline constexpr std::uint8_t kPrivateStream2 = 0xBF;
inline constexpr std::uint8_t kMpegAudioFirst = 0xC0;
inline constexpr std::uint8_t kMpegAudioLast = 0xCF;
// ISO/IEC 13818-1 gives MPEG audio the stream ids up to 0xDF; the parser
// reads only the first sixteen, the rebuild renumbers all of them.
inline constexpr std::uint8_t kMpegAudioAnyLast = 0xDF;
inline constexpr std::uint8_t kMpeg2Video0 = 0xE0;
inline constexpr std::uint8_t kMpeg2Video1 = 0xE1;
inline constexpr std::uint8_t kH264Video0 = 0xE2;
inline constexpr std::uint8_t kH264Video1 = 0xE3;
// Extended stream id: the stream is named by the PES stream_id_extension.
inline constexpr std::uint8_t kExtended = 0xFD;
}  // namespace stream_id

// stream_id_extension values of VC-1 video, slot 0 and 1.
namespace stream_id_extension {
inline constexpr std::uint8_t kVc1Video0 = 0x55;
inline constexpr std::uint8_t kVc1Video1 = 0x56;
}  // namespace stream_id_extension

// First byte of a private stream 1 payload.
namespace substream_id {
inline constexpr std::uint8_t kSubpictureFirst = 0x20;
inline constexpr std::uint8_t kSubpictureLast = 0x3F;
// The rebuild renumbers subpictures 0x20-0x2F only.
inline constexpr std::uint8_t kSubpictureRenumberedLast = 0x2F;
inline constexpr std::uint8_t kExtSubpictureFirst = 0x60;
inline constexpr std::uint8_t kExtSubpictureLast = 0x7F;
inline constexpr std::uint8_t kDolbyDigitalFirst = 0x80;
inline constexpr std::uint8_t kDolbyDigitalLast = 0x87;
inline constexpr std::uint8_t kDtsHdFirst = 0x88;
inline constexpr std::uint8_t kDtsHdLast = 0x8F;
inline constexpr std::uint8_t kLpcmFirst = 0xA0;
inline constexpr std::uint8_t kLpcmLast = 0xA7;
inline constexpr std::uint8_t kMlpFirst = 0xB0;
inline constexpr std::uint8_t kMlpLast = 0xB7;
inline constexpr std::uint8_t kDolbyDigitalPlusFirst = 0xC0;
inline constexpr std::uint8_t kDolbyDigitalPlusLast = 0xCF;
// The rebuild renumbers Dolby Digital Plus 0xC0-0xC8 only.
inline constexpr std::uint8_t kDolbyDigitalPlusRenumberedLast = 0xC8;
}  // namespace substream_id

// The three kinds of stream that have slots, boxes and output files.
enum class StreamKind : std::uint8_t { Video, Audio, Subpicture };

enum class VideoCoding : std::uint8_t { Mpeg2 = 0, H264 = 1, Vc1 = 2 };

enum class AudioCoding : std::uint8_t {
    DolbyDigital = 0,
    DolbyDigitalPlus = 1,
    DtsHd = 2,
    Lpcm = 3,
    Mlp = 4,
};

}  // namespace tarnwick
