#include "base/host.h"

#include <chrono>

namespace tarnwick {

double Host::now() {
    using Days = std::chrono::duration<double, std::ratio<86400>>;
    return std::chrono::duration_cast<Days>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void finishCommand(Host& host) {
    host.log("Done.");
    host.log("");
    host.slog("Ready", kActivityPanel);
    host.slog("", kProgressPanel);
}

}  // namespace tarnwick
