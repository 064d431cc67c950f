#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarnwick::subtitles {

// Puts subpicture units back together from the payloads of the packets that
// carry them. A unit runs for the size that its header gives, over as many
// packets as it needs; the byte after it starts the next unit, in the same
// packet or the next one.
//
// Time stamps: a packet's PTS belongs to the first unit that starts in the
// packet; a unit that starts where no PTS is left to it (the second unit of
// a packet, or one in a packet without a PTS) is shown at the PTS of the
// unit before it.
//
// Lost packets: while a unit is short of its size, a packet without a PTS
// or with the unit's own PTS (as muxers that repeat it on every packet of a
// unit write) continues it. A packet with another PTS must start a unit:
// right after the open unit's last bytes when a unit header that can be
// stands there (and, where the packet's first bytes could open a unit too,
// the open unit so completed has its first control sequence where its header
// says); otherwise at its first byte, and the open unit lost its tail.
//
// Damage (a unit cut short, a size that cannot be, bytes that belong to no
// unit) is reported and skipped. A unit with an impossible size is skipped
// with what follows up to the next packet with another PTS; bytes that
// cannot open a unit, up to the next packet with a PTS.
// What an assembler skips: a unit, with its PTS and why, or bytes that
// belong to no unit.
struct SkippedPart {
    std::optional<std::uint32_t> unitPts;  // none: stray bytes
    std::string reason;
    std::size_t strayBytes = 0;

    // The warning line that tells it.
    std::string text() const;
};

class SubpictureAssembler {
  public:
    // A whole unit (exactly its size in bytes) and its PTS.
    using UnitSink = std::function<void(std::span<const std::uint8_t> unit, std::uint32_t pts)>;
    using SkipSink = std::function<void(const SkippedPart& skipped)>;
    // One line that says what was skipped and why.
    using WarningSink = std::function<void(const std::string& warning)>;

    SubpictureAssembler(UnitSink unitSink, SkipSink skipSink);
    SubpictureAssembler(UnitSink unitSink, WarningSink warningSink);

    // A packet starts; `pts` is given when its own header carries one.
    void startPacket(std::optional<std::uint32_t> pts);
    // Payload bytes of the current packet (after the substream id), in
    // pieces of any size.
    void addBytes(std::span<const std::uint8_t> bytes);
    // The stream ends: an unfinished unit is reported.
    void finish();

    // How many bytes the unit being gathered still lacks (while its header
    // is incomplete: the bytes that the header lacks); 0 between units.
    std::size_t bytesStillNeeded() const;

    std::size_t unitsSkipped() const { return unitsSkipped_; }

  private:
    enum class Mode {
        Between,     // no unit open: the next byte starts one
        Gathering,   // a unit open, short of its size
        Holding,     // a packet with another PTS came while gathering: its
                     // first bytes are held until they show where a unit starts
        Discarding,  // the rest of a unit with an impossible size
        Stray,       // bytes that open no unit
    };

    void openUnit();
    // Takes what the open unit lacks from `bytes`; returns what is left.
    std::span<const std::uint8_t> gather(std::span<const std::uint8_t> bytes);
    void hold(std::span<const std::uint8_t>& bytes);
    // Ends a held packet: whether the open unit's tail comes first.
    void settle();
    bool tailComesFirst();
    void endPacket();
    void loseTail(bool streamEnds);
    void skipUnit(const std::string& reason);
    void closeUnit();
    void reportStrayBytes();

    UnitSink unitSink_;
    SkipSink skipSink_;
    Mode mode_ = Mode::Between;
    // The current packet's PTS while no unit has taken it.
    std::optional<std::uint32_t> packetPts_;
    // The PTS of the unit started last.
    std::optional<std::uint32_t> lastPts_;

    // The open unit.
    std::uint32_t pts_ = 0;
    // Whether its PTS is that of the packet it starts in; one that took the
    // PTS of the unit before it was a guess, and bytes that open no unit are
    // stray bytes, not a damaged unit.
    bool ownPts_ = false;
    std::vector<std::uint8_t> unit_;
    std::size_t unitSize_ = 0;  // 0 while the header is incomplete

    std::vector<std::uint8_t> held_;
    std::uint32_t discardedPts_ = 0;
    std::size_t strayBytes_ = 0;
    std::size_t unitsSkipped_ = 0;
};

}  // namespace tarnwick::subtitles
