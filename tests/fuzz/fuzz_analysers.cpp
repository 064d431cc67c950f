// Every analyser of the table over any bytes and any range. The first bytes of
// the input choose offset, length, PTS and slot (the range may start before,
// inside or past the buffer); the rest is the buffer, copied to an
// exactly-sized vector so that a read past either end is caught. Each analyser
// gets the same input. Its report must depend on the bytes of the range alone:
// the same bytes copied into a buffer of their own give the same lines, so a
// read outside the range but inside the buffer is caught too. Beyond that each
// analyser keeps to its own rule below.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysers.h"
#include "analysis/payload_range.h"

namespace {

using Lines = std::vector<std::string>;

// What an analyser's lines must keep to: at most maxLines(buffer size) of
// them (no bound where maxLines is nullptr), and, where indented, each a
// detail line indented by three blanks.
struct Rule {
    std::string_view analyser;
    std::size_t (*maxLines)(std::size_t bufferSize);
    bool indented;
};

constexpr Rule kRules[] = {
    // A report is at most four lines and needs at least six bytes of its own:
    // a sync word and five header bytes, of which the last may start the
    // next sync word.
    {"DDinfo", [](std::size_t size) { return 4 * (size / 6); }, false},
    // At most two lines per byte scanned (a start code's byte logs at most
    // the two found lines, a sequence header byte the aspect and rate lines).
    // The bit rate line is indented by two blanks only.
    {"MPEG2info", [](std::size_t size) { return 2 * size; }, false},
    {"VC1info", nullptr, true},
    {"H264info", nullptr, true},
};

const Rule& ruleOf(std::string_view analyser) {
    static constexpr Rule kRangeOnly{"", nullptr, false};
    for (const Rule& rule : kRules) {
        if (rule.analyser == analyser) {
            return rule;
        }
    }
    return kRangeOnly;
}

void check(const Rule& rule, const Lines& lines, std::size_t bufferSize) {
    if (rule.maxLines != nullptr && lines.size() > rule.maxLines(bufferSize)) {
        std::abort();
    }
    if (rule.indented) {
        for (const std::string& line : lines) {
            if (line.substr(0, 3) != "   ") {
                std::abort();
            }
        }
    }
}

// A value from -(limit) to +(limit), mostly in and around the buffer.
std::int32_t around(const std::uint8_t* bytes, std::size_t limit) {
    const auto raw =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]));
    return raw % static_cast<std::int32_t>(limit + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kHeader = 9;
    if (size < kHeader) {
        return 0;
    }
    const std::vector<std::uint8_t> buffer(data + kHeader, data + size);
    tarnwick::AnalyserInput input;
    input.buffer = buffer;
    input.offset = around(data, buffer.size() + 8);
    input.length = around(data + 2, buffer.size() + 8);
    input.pts = static_cast<std::uint32_t>(data[4]) << 24 | data[5] << 16 | data[6] << 8 | data[7];
    input.dts = ~input.pts;
    input.slot = data[8] & 0x0F;

    const auto range = tarnwick::payloadRange(buffer, input.offset, input.length);
    const std::vector<std::uint8_t> alone(range.begin(), range.end());
    tarnwick::AnalyserInput aloneInput = input;
    aloneInput.buffer = alone;
    aloneInput.offset = 0;
    aloneInput.length = static_cast<std::int32_t>(alone.size());

    for (const tarnwick::AnalyserEntry& entry : tarnwick::analysers()) {
        const Lines lines = entry.analyse(input).lines;
        check(ruleOf(entry.name), lines, buffer.size());
        if (entry.analyse(aloneInput).lines != lines) {
            std::abort();
        }
    }
    return 0;
}
