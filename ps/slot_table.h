#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <span>

#include "ps/stream_code.h"

namespace tarnwick {

// How many slots of each kind a table holds.
struct SlotCounts {
    int video = 0;
    int audio = 0;
    int subpicture = 0;

    constexpr int of(StreamKind kind) const {
        switch (kind) {
            case StreamKind::Video:
                return video;
            case StreamKind::Audio:
                return audio;
            case StreamKind::Subpicture:
                return subpicture;
        }
        return 0;
    }
    constexpr int total() const { return video + audio + subpicture; }
    constexpr bool holds(StreamKind kind, int slot) const { return slot >= 0 && slot < of(kind); }
    // Per kind the smaller of the two counts: the slots both tables hold.
    constexpr SlotCounts within(SlotCounts other) const {
        return {video < other.video ? video : other.video,
                audio < other.audio ? audio : other.audio,
                subpicture < other.subpicture ? subpicture : other.subpicture};
    }
};

// The slots a pass fills: two video streams, 16 audio streams and 32
// subpicture streams (the extended subpicture codes share them).
inline constexpr SlotCounts kStreamSlots{2, 16, 32};
// The window's stream check boxes, and so the streams a Demux can write:
// cbVideo0-7, cbAudio00-15, cbSub00-15.
inline constexpr SlotCounts kBoxSlots{8, 16, 16};
// The slots that have both: the streams that a Read EVO shows in a box and
// a Demux writes to a file.
inline constexpr SlotCounts kOutputSlots = kStreamSlots.within(kBoxSlots);
// The stream codes keep sixteen video entries, of which a pass fills the
// first two; the others stay as the pass reset left them.
inline constexpr SlotCounts kCodeSlots{16, kStreamSlots.audio, kStreamSlots.subpicture};
// Playlists number the tracks of each kind from 1 to 16, one slot each.
inline constexpr SlotCounts kListedSlots{16, 16, 16};
// A playlist's attribute items of each kind are numbered 1 to 8.
inline constexpr SlotCounts kAttributeSlots{8, 8, 8};
// One value per kind, such as a counter the kind's streams share.
inline constexpr SlotCounts kOnePerKind{1, 1, 1};

inline constexpr std::array<StreamKind, 3> kStreamKinds = {StreamKind::Video, StreamKind::Audio,
                                                           StreamKind::Subpicture};

// Calls step(kind, slot) for every slot that counts hold, video first, each
// kind in slot order.
template <typename Step>
void forEachSlot(SlotCounts counts, Step&& step) {
    for (StreamKind kind : kStreamKinds)
        for (int slot = 0; slot < counts.of(kind); ++slot)
            step(kind, slot);
}

// One value per slot, indexed by kind and slot number: the per-kind data of
// the pass, the outputs and the window in one shape, so that no consumer
// writes the same step once per kind.
template <typename T, SlotCounts Counts = kStreamSlots>
class SlotTable {
  public:
    static constexpr int count(StreamKind kind) { return Counts.of(kind); }

    T& at(StreamKind kind, int slot) { return values_[index(kind, slot)]; }
    const T& at(StreamKind kind, int slot) const { return values_[index(kind, slot)]; }

    std::span<T> of(StreamKind kind) {
        return std::span<T>(values_).subspan(first(kind), count(kind));
    }
    std::span<const T> of(StreamKind kind) const {
        return std::span<const T>(values_).subspan(first(kind), count(kind));
    }

    // Calls step(kind, slot, value) for every slot, video first, each kind in
    // slot order.
    template <typename Step>
    void forEach(Step&& step) {
        forEachSlot(Counts, [&](StreamKind kind, int slot) { step(kind, slot, at(kind, slot)); });
    }
    template <typename Step>
    void forEach(Step&& step) const {
        forEachSlot(Counts, [&](StreamKind kind, int slot) { step(kind, slot, at(kind, slot)); });
    }
    // Whether slot is one of the kind's slots in this table.
    static constexpr bool holds(StreamKind kind, int slot) { return Counts.holds(kind, slot); }

    void fill(const T& value) { values_.fill(value); }

    bool operator==(const SlotTable&) const = default;

  private:
    static constexpr std::size_t first(StreamKind kind) {
        switch (kind) {
            case StreamKind::Video:
                return 0;
            case StreamKind::Audio:
                return static_cast<std::size_t>(Counts.video);
            case StreamKind::Subpicture:
                return static_cast<std::size_t>(Counts.video + Counts.audio);
        }
        return 0;
    }
    static constexpr std::size_t index(StreamKind kind, int slot) {
        assert(holds(kind, slot));
        return first(kind) + static_cast<std::size_t>(slot);
    }

    std::array<T, static_cast<std::size_t>(Counts.total())> values_{};
};

}  // namespace tarnwick
