#include "tests/support/mux_inputs.h"

#include <filesystem>
#include <map>
#include <stdexcept>

#include "sample/command.h"
#include "sample/vc1_headers.h"

namespace tarnwick::test {

using sample::Bytes;
using sample::CommandResult;
using sample::filled;
using sample::Vc1SequenceFields;
using sample::operator+;
using sample::operator+=;
using sample::runCommand;
using sample::shellQuote;
using sample::vc1EntryPoint;
using sample::vc1Frame;
using sample::vc1SequenceHeader;
namespace {

const std::string kPicture = "-f lavfi -i testsrc2=size=320x240:duration=2:rate=";
const std::string kTone = "-f lavfi -i sine=frequency=500:sample_rate=48000:duration=2 -ac 2 ";

void putU8(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
}

void putU16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void putU24(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    putU16(out, value);
}

void putU32(Bytes& out, std::uint32_t value) {
    putU16(out, value >> 16);
    putU16(out, value);
}

// PGS segment types.
constexpr std::uint8_t kPaletteSegment = 0x14;
constexpr std::uint8_t kObjectSegment = 0x15;
constexpr std::uint8_t kCompositionSegment = 0x16;
constexpr std::uint8_t kWindowSegment = 0x17;
constexpr std::uint8_t kEndSegment = 0x80;

void putSegment(Bytes& out, std::uint32_t pts, std::uint8_t type, const Bytes& data) {
    out.push_back('P');  // magic "PG"
    out.push_back('G');
    putU32(out, pts);  // presentation time stamp
    putU32(out, 0);    // decoding time stamp
    putU8(out, type);
    putU16(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

// One display set: a 4x2 bitmap at (100, 100) when `show`, else a
// composition without objects that clears the screen.
void putDisplaySet(Bytes& out, std::uint32_t pts, std::uint32_t number, bool show) {
    Bytes composition;
    putU16(composition, 1920);            // video width
    putU16(composition, 1080);            // video height
    putU8(composition, 0x10);             // frame rate code
    putU16(composition, number);          // composition number
    putU8(composition, show ? 0x80 : 0);  // composition state: epoch start, else normal
    putU8(composition, 0);                // palette update flag
    putU8(composition, 0);                // palette id
    putU8(composition, show ? 1 : 0);     // number of composition objects
    if (show) {
        putU16(composition, 0);    // object id
        putU8(composition, 0);     // window id
        putU8(composition, 0);     // object cropped flag
        putU16(composition, 100);  // horizontal position
        putU16(composition, 100);  // vertical position
    }
    putSegment(out, pts, kCompositionSegment, composition);

    Bytes window;
    putU8(window, 1);     // number of windows
    putU8(window, 0);     // window id
    putU16(window, 100);  // horizontal position
    putU16(window, 100);  // vertical position
    putU16(window, 4);    // width
    putU16(window, 2);    // height
    putSegment(out, pts, kWindowSegment, window);

    if (show) {
        Bytes palette;
        putU8(palette, 0);    // palette id
        putU8(palette, 0);    // palette version
        putU8(palette, 1);    // entry id
        putU8(palette, 235);  // Y
        putU8(palette, 128);  // Cr
        putU8(palette, 128);  // Cb
        putU8(palette, 255);  // alpha
        putSegment(out, pts, kPaletteSegment, palette);

        // Run-length coded lines: a byte of a colour other than 0 is one
        // pixel of it; 00 00 ends the line.
        const Bytes lines = {1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0};
        Bytes object;
        putU16(object, 0);                                             // object id
        putU8(object, 0);                                              // object version
        putU8(object, 0xC0);                                           // first and last in sequence
        putU24(object, static_cast<std::uint32_t>(lines.size() + 4));  // data length with the size
        putU16(object, 4);                                             // width
        putU16(object, 2);                                             // height
        object.insert(object.end(), lines.begin(), lines.end());
        putSegment(out, pts, kObjectSegment, object);
    }
    putSegment(out, pts, kEndSegment, {});
}

}  // namespace

void runFfmpeg(const std::string& arguments) {
    const CommandResult result = runCommand("ffmpeg -nostdin -v error -y " + arguments + " 2>&1");
    if (result.status != 0) {
        throw std::runtime_error("ffmpeg " + arguments + ": " + result.output);
    }
}

void makeFfmpegInput(const std::string& path) {
    static const std::map<std::string, std::string> kArguments = {
        {".m2v", kPicture + "25 -c:v mpeg2video -f mpeg2video"},
        {".h264", kPicture + "24000/1001 -c:v libx264 -f h264"},
        {".ac3", kTone + "-c:a ac3 -f ac3"},
        {".eac3", kTone + "-c:a eac3 -f eac3"},
        {".dts", kTone + "-c:a dca -strict experimental -f dts"},
        {".thd", kTone + "-c:a truehd -strict experimental -f truehd"},
        {".wav", kTone + "-c:a pcm_s16le -f wav"},
    };
    const auto found = kArguments.find(std::filesystem::path(path).extension().string());
    if (found == kArguments.end()) {
        throw std::runtime_error("no ffmpeg input of the kind of " + path);
    }
    runFfmpeg(found->second + " " + shellQuote(path));
}

Bytes vc1Stream(bool withFrameRate, int groups) {
    Vc1SequenceFields sequence;
    sequence.pulldown = false;
    sequence.framerateFlag = withFrameRate;
    Bytes stream;
    for (int group = 0; group < groups; ++group) {
        stream += vc1SequenceHeader(sequence);
        stream += vc1EntryPoint({});
        for (int picture = 0; picture < 12; ++picture) {
            // The picture header opens with PTYPE: 110 is an I picture, 0 a
            // P picture; the rest is filler that no muxer decodes.
            Bytes data = filled(200, 0x55);
            data[0] = picture == 0 ? 0xC0 : 0x00;
            stream += vc1Frame(data);
        }
    }
    return stream;
}

Bytes pgsStream(std::uint32_t firstPts, int shown) {
    Bytes stream;
    std::uint32_t number = 0;
    for (int n = 0; n < shown; ++n) {
        const std::uint32_t pts = firstPts + static_cast<std::uint32_t>(n) * 90000;
        putDisplaySet(stream, pts, number++, true);
        putDisplaySet(stream, pts + 45000, number++, false);
    }
    return stream;
}

}  // namespace tarnwick::test
