#pragma once

#include <cstdint>
#include <optional>

namespace tarnwick::framing {

// A stream's time line in ns from its 32-bit, 90 kHz time stamps. Each stamp
// counts on from the one before by their difference taken as a signed 32-bit
// number, so that the time keeps increasing where the stamps wrap past zero
// (every 13 h 15 min); the first stamp gives its own time.
class StreamClock {
  public:
    std::int64_t timeNs(std::uint32_t pts);

    static std::int64_t ticksToNs(std::int64_t ticks);

  private:
    std::optional<std::uint32_t> last_;
    std::int64_t lastTicks_ = 0;
};

}  // namespace tarnwick::framing
