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
};

// The slots a pass fills: two video streams, 16 audio streams and 32
// subpicture streams (the extended subpicture codes share them).
inline constexpr SlotCounts kStreamSlots{2, 16, 32};
// The window's stream check boxes, and so the streams a Demux can write:
// cbVideo0-7, cbAudio00-15, cbSub00-15.
inline constexpr SlotCounts kBoxSlots{8, 16, 16};

inline constexpr std::array<StreamKind, 3> kStreamKinds = {StreamKind::Video, StreamKind::Audio,
                                                           StreamKind::Subpicture};

// One value per slot, indexed by kind and slot number: the per-kind data of
// the pass, the outputs and the window in one shape, so that no consumer
// writes the same step once per kind.
template <typename T, SlotCounts Counts = kStreamSlots>
class SlotTable {
  public:
    static constexpr int slots(StreamKind kind) { return Counts.of(kind); }

    T& at(StreamKind kind, int slot) { return values_[index(kind, slot)]; }
    const T& at(StreamKind kind, int slot) const { return values_[index(kind, slot)]; }

    std::span<T> of(StreamKind kind) {
        return std::span<T>(values_).subspan(first(kind), slots(kind));
    }
    std::span<const T> of(StreamKind kind) const {
        return std::span<const T>(values_).subspan(first(kind), slots(kind));
    }

    // Calls step(kind, slot, value) for every slot, video first, each kind in
    // slot order.
    template <typename Step>
    void forEach(Step&& step) {
        for (StreamKind kind : kStreamKinds)
            for (int slot = 0; slot < slots(kind); ++slot)
                step(kind, slot, at(kind, slot));
    }
    template <typename Step>
    void forEach(Step&& step) const {
        for (StreamKind kind : kStreamKinds)
            for (int slot = 0; slot < slots(kind); ++slot)
                step(kind, slot, at(kind, slot));
    }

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
        assert(slot >= 0 && slot < slots(kind));
        return first(kind) + static_cast<std::size_t>(slot);
    }

    std::array<T, static_cast<std::size_t>(Counts.total())> values_{};
};

}  // namespace tarnwick
