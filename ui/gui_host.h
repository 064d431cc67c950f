#pragma once

#include "base/host.h"

namespace tarnwick::ui {

class TfMain;

// The window's side of the core's host interface.
class GuiHost : public Host {
  public:
    explicit GuiHost(TfMain& window) : window_(window) {}

    void log(std::string_view line) override;
    void slog(std::string_view text, int panel) override;
    void processMessages() override;
    void repaint() override;
    char decimalSeparator() const override;
    void passStarted() override;
    void passEnded() override;
    void modelChanged() override;
    void showPage(int index) override;

  private:
    TfMain& window_;
};

}  // namespace tarnwick::ui
