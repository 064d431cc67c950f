#pragma once

#include "base/host.h"
#include "commands/program_state.h"

namespace tarnwick {

// "Cancel" is on exactly while a pass runs, whichever way the pass ends.
class CancelButtonOn {
  public:
    CancelButtonOn(ProgramState& state, Host& host) : state_(state), host_(host) {
        state_.buttons.bCancel = true;
        host_.passStarted();
    }
    ~CancelButtonOn() {
        state_.buttons.bCancel = false;
        host_.passEnded();
    }
    CancelButtonOn(const CancelButtonOn&) = delete;
    CancelButtonOn& operator=(const CancelButtonOn&) = delete;

  private:
    ProgramState& state_;
    Host& host_;
};

}  // namespace tarnwick
