#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace tarnwick::framing {

// Cuts a video elementary stream into its units, each from its start code
// (00 00 01 xx) to the next one, as the stream's packets bring its bytes in
// pieces of any size; and keeps each packet's time stamp for the frame that
// starts in it.
class StartCodeUnits {
  public:
    struct Unit {
        std::span<const std::uint8_t> bytes;  // from the start code on; valid during the call
        std::uint64_t offset = 0;             // of the start code's first byte in the stream
        // False for a unit cut short: it outgrew kMaxUnitBytes, and what
        // follows of it up to the next start code is dropped.
        bool whole = true;

        std::uint8_t code() const { return bytes[3]; }
    };
    using UnitSink = std::function<void(const Unit&)>;

    // A unit longer than this (a picture of a few MB at most) is damage.
    static constexpr std::size_t kMaxUnitBytes = 16u << 20;
    // Nor does a frame of several units grow larger than this.
    static constexpr std::size_t kMaxFrameBytes = 32u << 20;

    explicit StartCodeUnits(UnitSink units) : units_(std::move(units)) {}

    void startPacket(std::optional<std::uint32_t> pts);
    void add(std::span<const std::uint8_t> bytes);
    // The last unit goes out.
    void finish();

    // The time stamp of the packet that holds the stream's byte `offset`,
    // unless a frame that started before in that packet took it; taking it
    // leaves it to no later frame. Offsets must not go back between calls.
    std::optional<std::uint32_t> takePts(std::uint64_t offset);

    // Bytes before the first start code, not counting mere zero padding:
    // not part of any unit.
    std::uint64_t bytesBeforeFirstUnit() const { return skipped_; }

  private:
    struct Packet {
        std::uint64_t offset = 0;  // of its first payload byte
        std::optional<std::uint32_t> pts;
    };

    void skip(std::span<const std::uint8_t> bytes);
    void dropPacketsBefore(std::uint64_t offset);

    UnitSink units_;
    std::vector<std::uint8_t> buffer_;  // the current unit (or the bytes before the first)
    std::uint64_t bufferOffset_ = 0;    // stream offset of buffer_[0]
    std::size_t scanned_ = 0;           // buffer_ holds no start code that begins before this
    bool inUnit_ = false;               // buffer_ opens with a start code
    bool dropping_ = false;             // the rest of an overlong unit is being skipped
    std::uint64_t skipped_ = 0;
    std::deque<Packet> packets_;
};

}  // namespace tarnwick::framing
