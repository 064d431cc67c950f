#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framing/damage_tally.h"

namespace tarnwick::framing {

// What a format's reader makes of the bytes at a place where a coded unit
// may start.
struct UnitProbe {
    enum class Verdict : std::uint8_t {
        NotUnit,   // no unit starts here
        NeedMore,  // a unit may start here: more bytes will tell
        Unit,      // a unit of `size` bytes starts here
    };
    Verdict verdict = Verdict::NotUnit;
    std::size_t size = 0;
    // Whether the unit's own header is proof enough when damage follows it;
    // one without a sync word of its own needs the next unit to confirm it.
    bool standsAlone = true;
};

// Where a unit's sync word lies (bytes from the unit's start) and the bytes
// it may begin with: a unit can start only where one of them is.
struct SyncPattern {
    std::size_t offset = 0;
    std::vector<std::uint8_t> firstBytes;
    // Whether a unit that starts inside another (and that the unit after it
    // confirms) shows the other cut. A sync word as short as MPEG audio's
    // turns up inside whole frames, which then are taken by their sizes.
    bool unitsInsideTellCuts = true;
};

// Cuts a stream that comes in pieces of any size into its coded units (sync
// frames, access units). A unit counts only when the next one follows right
// after it (or the stream ends there), so that a sync word inside damaged
// data or a cut unit does not pass for a unit; once in step, a unit followed
// by damage counts when its header is proof enough. No unit counts inside
// which another starts that the unit after that one confirms: it was cut,
// or its header damaged. What is no unit is skipped a byte at a time until
// the next unit, and summed up in the tally.
class UnitScanner {
  public:
    // `bytes` runs from a possible start to the end of what is there.
    // `resyncing`: the bytes before were skipped, so that formats whose
    // units carry no sync word of their own can wait for one that does.
    using Probe = std::function<UnitProbe(std::span<const std::uint8_t> bytes, bool resyncing)>;
    // A unit and where it starts in the stream (bytes counted from its start).
    using UnitSink = std::function<void(std::span<const std::uint8_t> unit, std::uint64_t offset)>;
    // Bytes up to `offset` are skipped.
    using SkipSink = std::function<void(std::uint64_t offset)>;

    UnitScanner(const SyncPattern& sync, Probe probe, UnitSink units, SkipSink skips,
                DamageTally& damage);

    void add(std::span<const std::uint8_t> bytes);
    // The stream ends: a last unit that is whole goes out, a cut one is
    // skipped.
    void finish();

  private:
    void scan(bool final);
    enum class Inside : std::uint8_t { None, Confirmed, NeedMore };
    // Whether a unit starts inside the `size` bytes at the start of `rest`
    // that the unit after it (or the stream's end) confirms; NeedMore when
    // the bytes after `rest` may tell.
    Inside unitInside(std::span<const std::uint8_t> rest, std::size_t size, bool final) const;
    // `cutUnit`: the skipped bytes start a unit that the stream cuts short.
    void skip(std::size_t count, bool cutUnit = false);
    void closeGap(bool atEnd = false);

    std::size_t syncOffset_ = 0;
    bool unitsInsideTellCuts_ = true;
    std::array<bool, 256> syncStart_{};
    // The one byte that starts every sync word, where there is one: the
    // search for it runs through memchr.
    std::optional<std::uint8_t> onlySyncStart_;
    Probe probe_;
    UnitSink units_;
    SkipSink skips_;
    DamageTally& damage_;
    std::vector<std::uint8_t> buffer_;
    std::size_t position_ = 0;       // in buffer_
    std::uint64_t bufferStart_ = 0;  // offset of buffer_[0] in the stream
    std::size_t gap_ = 0;            // bytes skipped since the last unit
    bool gapStartsWithCutUnit_ = false;
    bool seenUnit_ = false;
};

}  // namespace tarnwick::framing
