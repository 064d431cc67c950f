#include "framing/stream_clock.h"

#include <gtest/gtest.h>

namespace tarnwick::framing {
namespace {

TEST(StreamClock, CountsOnAcrossAWrapOfTheStamps) {
    StreamClock clock;
    const std::uint32_t halfASecondBeforeTheWrap = 0xFFFFFFFFu - 44999;
    EXPECT_EQ(clock.timeNs(halfASecondBeforeTheWrap),
              StreamClock::ticksToNs(std::int64_t{0xFFFFFFFF} - 44999));
    // Past zero the time goes on: one second after the first stamp.
    EXPECT_EQ(clock.timeNs(45000), StreamClock::ticksToNs(std::int64_t{0x100000000} + 45000));
    // A stamp a little before the last one is a step back, not 13 hours on.
    EXPECT_EQ(clock.timeNs(0), StreamClock::ticksToNs(std::int64_t{0x100000000}));
}

TEST(StreamClock, TicksBecomeNanosecondsRounded) {
    EXPECT_EQ(StreamClock::ticksToNs(1), 11111);
    EXPECT_EQ(StreamClock::ticksToNs(5), 55556);
    EXPECT_EQ(StreamClock::ticksToNs(3003), 33'366'667);  // one picture at 29.97 Hz
    EXPECT_EQ(StreamClock::ticksToNs(-5), -55556);
}

}  // namespace
}  // namespace tarnwick::framing
