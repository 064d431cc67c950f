// The delay of a stream against video stream 0: a signed difference of the
// low 32 bits of two time stamps, so that a counter that wrapped past zero
// between the two first time stamps still gives a small delay.

#include <gtest/gtest.h>

#include "mux/stream_delay.h"

namespace tarnwick {
namespace {

struct DelayCase {
    const char* what;
    std::uint32_t firstPts;
    std::uint32_t videoFirstPts;
    std::int32_t ticks;
    std::int64_t ms;
};

TEST(StreamDelay, SignedDifferenceOfThe32BitTimeStamps) {
    const DelayCase cases[] = {
        {"same start", 90000, 90000, 0, 0},
        {"audio 40 ms later", 93600, 90000, 3600, 40},
        {"audio 33.37 ms earlier", 90000, 93003, -3003, -33},
        {"83.4 ms, rounded down", 97506, 90000, 7506, 83},
        {"half a millisecond rounds away from zero", 90045, 90000, 45, 1},
        {"minus half a millisecond likewise", 90000, 90045, -45, -1},
        {"just below a half", 90044, 90000, 44, 0},
        {"1.5 ms", 90135, 90000, 135, 2},
        // Video at 2^32 - 256, audio after the wrap at 3344: 256 + 3344 ticks later.
        {"audio after the wrap", 0x00000D10, 0xFFFFFF00, 3600, 40},
        // Audio 2747 ticks before the wrap, video 256 ticks after it: 3003 apart.
        {"audio before the wrap", 0xFFFFF545, 0x00000100, -3003, -33},
        // The farthest either way: 2^31 - 1 ticks is 23860929.4 ms.
        {"largest positive", 0x7FFFFFFF, 0, 2147483647, 23860929},
        {"2^31 ticks apart reads as earlier", 0x80000000, 0, -2147483647 - 1, -23860929},
    };
    for (const DelayCase& c : cases) {
        SCOPED_TRACE(c.what);
        const StreamDelay delay = streamDelay(c.firstPts, c.videoFirstPts);
        EXPECT_EQ(delay.ticks, c.ticks);
        EXPECT_EQ(delay.ms(), c.ms);
        EXPECT_NEAR(delay.exactMs(), c.ticks / 90.0, 1e-9);
    }
}

TEST(StreamDelay, FromTheCheckPassFindingsOnlyWhenBothFirstTimeStampsAreKnown) {
    StreamFindings video;
    StreamFindings audio;
    audio.firstPts = 0x12345678;
    EXPECT_EQ(streamDelay(audio, video), std::nullopt);
    video.firstPts = 0x12345678 - 3754;
    EXPECT_EQ(streamDelay(audio, video), StreamDelay{3754});
    EXPECT_EQ(streamDelay(audio, video)->ms(), 42);  // 41.71 ms
    audio.firstPts.reset();
    EXPECT_EQ(streamDelay(audio, video), std::nullopt);
}

}  // namespace
}  // namespace tarnwick
