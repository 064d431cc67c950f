/*
 * Checks the SlotTable container and SlotCounts: the default table has 2 video, 16 audio and 32
 * subpicture slots, each kind's slots kept apart from the others'. It also checks that forEach and
 * forEachSlot visit video, audio and then subpicture in slot order, that within narrows each count
 * to the smaller of two, and that holds accepts only slots 0 to count - 1.
 */
#include "ps/slot_table.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tarnwick {
namespace {

TEST(SlotTable, EachKindHasItsOwnSlotsInOrder) {
    SlotTable<int> table;
    EXPECT_EQ(table.of(StreamKind::Video).size(), 2u);
    EXPECT_EQ(table.of(StreamKind::Audio).size(), 16u);
    EXPECT_EQ(table.of(StreamKind::Subpicture).size(), 32u);

    // Write the last slot of each kind and the first of the next: no slot
    // of one kind may be another kind's.
    table.at(StreamKind::Video, 1) = 11;
    // These writes sit on the edges between kinds, so any overlap between two kinds' slots would
    // show in the reads below.
    table.at(StreamKind::Audio, 0) = 20;
    table.at(StreamKind::Audio, 15) = 35;
    table.at(StreamKind::Subpicture, 0) = 40;
    // Video slot 0 was never written and reads 0, so an int table starts value-initialised.
    EXPECT_EQ(table.of(StreamKind::Video)[0], 0);
    EXPECT_EQ(table.of(StreamKind::Video)[1], 11);
    EXPECT_EQ(table.of(StreamKind::Audio)[0], 20);
    EXPECT_EQ(table.of(StreamKind::Audio)[15], 35);
    EXPECT_EQ(table.of(StreamKind::Subpicture)[0], 40);

    std::vector<std::pair<StreamKind, int>> visited;
    // Counts given as a template argument; forEach also hands each slot's value by reference.
    SlotTable<int, SlotCounts{1, 2, 1}> small;
    small.forEach([&](StreamKind kind, int slot, int&) { visited.emplace_back(kind, slot); });
    const std::vector<std::pair<StreamKind, int>> expected = {{StreamKind::Video, 0},
                                                              {StreamKind::Audio, 0},
                                                              {StreamKind::Audio, 1},
                                                              {StreamKind::Subpicture, 0}};
    EXPECT_EQ(visited, expected);
}

TEST(SlotTable, CountsNarrowPerKindAndHoldOnlyTheirOwnSlots) {
    // within takes the smaller count of each kind: 8 and 2 give 2, 3 and 16 give 3, 16 and 32 give
    // 16; it is constexpr.
    constexpr SlotCounts kNarrowed = SlotCounts{8, 3, 16}.within(SlotCounts{2, 16, 32});
    EXPECT_EQ(kNarrowed.of(StreamKind::Video), 2);
    EXPECT_EQ(kNarrowed.of(StreamKind::Audio), 3);
    EXPECT_EQ(kNarrowed.of(StreamKind::Subpicture), 16);

    EXPECT_FALSE(kNarrowed.holds(StreamKind::Video, -1));
    EXPECT_TRUE(kNarrowed.holds(StreamKind::Video, 1));
    EXPECT_FALSE(kNarrowed.holds(StreamKind::Video, 2));
    EXPECT_TRUE(kNarrowed.holds(StreamKind::Subpicture, 15));
    EXPECT_FALSE(kNarrowed.holds(StreamKind::Subpicture, 16));

    std::vector<std::pair<StreamKind, int>> visited;
    // With a video count of 0 no video slot is visited at all.
    forEachSlot(SlotCounts{0, 1, 2},
                [&](StreamKind kind, int slot) { visited.emplace_back(kind, slot); });
    const std::vector<std::pair<StreamKind, int>> expected = {
        {StreamKind::Audio, 0}, {StreamKind::Subpicture, 0}, {StreamKind::Subpicture, 1}};
    EXPECT_EQ(visited, expected);
}

}  // namespace
}  // namespace tarnwick
