/*
 * Encodes a short stream with ffmpeg through the shell and parses the frame list written beside it
 * into an EncodedPiece, whose frames point into the raw stream bytes. encodePiece makes both
 * outputs in one ffmpeg run and reads them back. readFrameList turns each packet line into an
 * EncodedFrame whose offset is the running sum of the earlier sizes. requireFfmpegEncoders checks
 * beforehand that ffmpeg and the named encoders exist; on Windows it always throws. Malformed
 * lines and a stream whose size differs from the listed total throw std::runtime_error.
 */
#include "sample/encoded_piece.h"

#include <charconv>
#include <sstream>
#include <stdexcept>

#include "sample/command.h"

namespace tarnwick::sample {

namespace {

// Leading spaces are skipped because every field after a comma begins with one. Empty text,
// trailing characters, or a value outside int64 throws and names `what`: " 1001" gives 1001, but "
// 12a" throws.
std::int64_t number(std::string_view text, const std::string& what) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        throw std::runtime_error("unexpected " + what +
                                 " in ffmpeg's frame list: " + std::string(text));
    }
    return value;
}

// The frame list's lines: "#tb 0: 1001/24000", then per packet
// "0, dts, pts, duration, size, 0xcrc[, flags...]".
void readFrameList(const std::string& text, EncodedPiece& piece) {
    std::istringstream lines(text);
    std::string line;
    std::size_t offset = 0;
    while (std::getline(lines, line)) {
        // For "#tb 0: 1001/24000", the text after the seven-character prefix is split at the slash
        // into 1001 and 24000. A line without a slash passes an empty denominator, which throws.
        if (line.starts_with("#tb 0: ")) {
            const std::string base = line.substr(7);
            const auto slash = base.find('/');
            piece.timeBaseNumerator = number(base.substr(0, slash), "time base");
            piece.timeBaseDenominator =
                number(slash == std::string::npos ? "" : base.substr(slash + 1), "time base");
            continue;
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        std::vector<std::string_view> fields;
        std::string_view rest(line);
        // Splits at every comma. Fields 1 to 4 are dts, pts, duration and size; the crc and any
        // flags after them are kept but never read.
        for (std::size_t comma; (comma = rest.find(',')) != std::string_view::npos;) {
            fields.push_back(rest.substr(0, comma));
            rest.remove_prefix(comma + 1);
        }
        fields.push_back(rest);
        if (fields.size() < 5) {
            throw std::runtime_error("unexpected line in ffmpeg's frame list: " + line);
        }
        EncodedFrame frame;
        frame.dts = number(fields[1], "time stamp");
        frame.pts = number(fields[2], "time stamp");
        frame.duration = number(fields[3], "duration");
        frame.size = static_cast<std::size_t>(number(fields[4], "size"));
        // Packets are taken to lie back to back in list order, so sizes 100 and 40 give offsets 0
        // and 100.
        frame.offset = offset;
        offset += frame.size;
        piece.frames.push_back(frame);
    }
    // piece.bytes must already hold the stream, because the sum of the sizes has to equal its
    // length exactly.
    if (piece.frames.empty() || offset != piece.bytes.size() || piece.timeBaseNumerator <= 0 ||
        piece.timeBaseDenominator <= 0) {
        throw std::runtime_error("ffmpeg's frame list does not match the stream it wrote");
    }
}

}  // namespace

// Offset and size are not bounds-checked here. For frames built by readFrameList, the final
// total-size check keeps them inside bytes.
Bytes EncodedPiece::frameBytes(const EncodedFrame& frame) const {
    const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(frame.offset);
    return Bytes(begin, begin + static_cast<std::ptrdiff_t>(frame.size));
}

void requireFfmpegEncoders(const std::vector<std::string>& encoders) {
#ifdef _WIN32
    (void)encoders;
    throw std::runtime_error(
        "an encoded sample is made with ffmpeg through a POSIX shell, "
        "which this Windows build does not run");
#else
    if (!haveProgram("ffmpeg")) {
        throw std::runtime_error(
            "an encoded sample needs ffmpeg, which is not installed (apt-get install ffmpeg)");
    }
    const std::string list = runCommand("ffmpeg -hide_banner -encoders 2>/dev/null").output;
    std::string missing;
    for (const std::string& encoder : encoders) {
        // Each name is padded with a space on both sides, so it cannot match inside a longer
        // encoder name. All missing names are gathered into one comma-separated error.
        if (list.find(" " + encoder + " ") == std::string::npos) {
            missing += (missing.empty() ? "" : ", ") + encoder;
        }
    }
    if (!missing.empty()) {
        throw std::runtime_error("an encoded sample needs ffmpeg's encoders " + missing +
                                 ", which this ffmpeg lacks");
    }
#endif
}

// Both outputs are written under `folder` by relative name, and readFile throws if either cannot
// be read back.
EncodedPiece encodePiece(const std::filesystem::path& folder, const std::string& name,
                         const std::string& arguments, const std::string& format) {
    const std::string stream = name + "." + format;
    const std::string frames = name + ".crc";
    // Relative names, so that the tee muxer's own syntax meets no path.
    const auto run = runCommand(
        "cd " + shellQuote(folder.string()) + " && ffmpeg -nostdin -v error -y " + arguments +
        " -f tee \"[f=" + format + "]" + stream + "|[f=framecrc]" + frames + "\"");
    // Any nonzero exit status counts as failure, even if files were written.
    if (run.status != 0) {
        throw std::runtime_error("ffmpeg could not encode the sample's " + name + " (" + arguments +
                                 ")");
    }
    EncodedPiece piece;
    piece.bytes = readFile((folder / stream).string());
    const Bytes list = readFile((folder / frames).string());
    readFrameList(std::string(list.begin(), list.end()), piece);
    return piece;
}

}  // namespace tarnwick::sample
