#pragma once

#include "base/host.h"

namespace tarnwick::ui {

class TfMain;

// The window's side of the core's host interface.
class GuiHost : public Host {
  public:
    explicit GuiHost(TfMain& window) : window_(window) {}

    void log(std::string_view line) override;
    void activity(std::string_view text) override;
    // Shows the progress, then handles the input that waits (a click on
    // "Cancel" among it): commands run on the window's thread.
    void progress(const Progress& progress) override;
    void clearProgress() override;
    char decimalSeparator() const override;
    void workStarted() override;
    void passStarted() override;
    void passEnded() override;
    void sessionChanged() override;

  private:
    TfMain& window_;
};

}  // namespace tarnwick::ui
