#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace tarnwick {

// What the allocator keeps beside each block it hands out (its header and the
// rounding of the size): counted, so that millions of small blocks cannot pass
// a budget unseen.
inline constexpr std::size_t kBlockOverhead = 16;

// The heap bytes that a block of `bytes` bytes takes; nothing for no block.
constexpr std::size_t blockCost(std::size_t bytes) {
    return bytes == 0 ? 0 : bytes + kBlockOverhead;
}

// The heap bytes of a string buffer of `capacity` characters (a string copied
// at its exact size has its length as capacity): nothing for a string short
// enough to live inside the string object.
std::size_t stringCost(std::size_t capacity);

// The heap bytes that a list of lines holds: the vector's whole capacity and
// the buffer of each line.
std::size_t linesCost(const std::vector<std::string>& lines);

// Counts the heap bytes that a structure built from an input file holds, and
// refuses growth that would pass its limit, so that a hostile file ends with
// an error instead of exhausting memory. What it counts is what the heap
// really holds: whole capacities, the allocator's share of each block, and
// both blocks while a vector moves into a larger one.
class HeapBudget {
  public:
    // `refusal` is the text of the CommandError thrown when growth is refused.
    HeapBudget(std::size_t limit, std::string refusal);

    // Counts `bytes` more, or throws the refusal when they do not fit.
    void take(std::size_t bytes);
    // Counts `bytes` less (a block that was freed).
    void give(std::size_t bytes);

    std::size_t held() const { return held_; }
    std::size_t room() const { return limit_ - held_; }

    // Grows `items` so that it holds `count` elements without growing by
    // itself: to twice its capacity, or less when the room allows less, but
    // never below `count`. Throws the refusal when even that does not fit.
    template <class T>
    void reserve(std::vector<T>& items, std::size_t count);

    [[noreturn]] void refuse() const;

  private:
    std::size_t limit_;
    std::size_t held_ = 0;
    std::string refusal_;
};

template <class T>
void HeapBudget::reserve(std::vector<T>& items, std::size_t count) {
    const std::size_t capacity = items.capacity();
    if (count <= capacity) {
        return;
    }
    // The old block stays counted: it is freed only after the elements moved
    // into the new one.
    const std::size_t fits = room() > kBlockOverhead ? (room() - kBlockOverhead) / sizeof(T) : 0;
    const std::size_t grown = std::min(std::max(count, 2 * capacity), fits);
    if (grown < count) {
        refuse();
    }
    take(blockCost(grown * sizeof(T)));
    items.reserve(grown);
    give(blockCost(capacity * sizeof(T)));
}

}  // namespace tarnwick
