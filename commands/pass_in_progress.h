#pragma once

#include "base/host.h"

namespace tarnwick {

// Tells the face that a pass runs, from its start to its end whichever way
// it ends: while one runs, the face may offer to stop it.
class PassInProgress {
  public:
    explicit PassInProgress(Host& host) : host_(host) { host_.passStarted(); }
    ~PassInProgress() { host_.passEnded(); }
    PassInProgress(const PassInProgress&) = delete;
    PassInProgress& operator=(const PassInProgress&) = delete;

  private:
    Host& host_;
};

}  // namespace tarnwick
