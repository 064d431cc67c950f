/*
 * Keeps a running count of heap bytes against a fixed limit, and take throws a CommandError with
 * the stored refusal text when the count would pass it. stringCost and linesCost give the cost of
 * strings and line lists for callers to take and give back.
 */
#include "playlist/heap_budget.h"

#include <utility>

#include "base/errors.h"

namespace tarnwick {

std::size_t stringCost(std::size_t capacity) {
    // A default string's capacity is the most that fits inside the string object itself.
    static const std::size_t kInsideTheObject = std::string().capacity();
    // The buffer holds a terminating zero beside the characters.
    return capacity > kInsideTheObject ? blockCost(capacity + 1) : 0;
}

std::size_t linesCost(const std::vector<std::string>& lines) {
    std::size_t cost = blockCost(lines.capacity() * sizeof(std::string));
    for (const std::string& line : lines) {
        cost += stringCost(line.capacity());
    }
    return cost;
}

HeapBudget::HeapBudget(std::size_t limit, std::string refusal)
    : limit_(limit), refusal_(std::move(refusal)) {}

void HeapBudget::take(std::size_t bytes) {
    if (bytes > room()) {
        refuse();
    }
    held_ += bytes;
}

void HeapBudget::give(std::size_t bytes) {
    // Giving back more than is held stops at zero instead of wrapping around.
    held_ -= std::min(bytes, held_);
}

void HeapBudget::refuse() const {
    throw CommandError(refusal_);
}

}  // namespace tarnwick
