#pragma once

#include <cstdio>

#include "engine/host.h"

namespace tarnwick::cli {

// The command-line face: the message log goes to stdout line by line, the
// status texts go to stderr.
class ConsoleHost : public Host {
  public:
    ConsoleHost(std::FILE* out, std::FILE* err);
    void log(std::string_view line) override;
    void slog(std::string_view text, int panel) override;
    char decimalSeparator() const override;

  private:
    std::FILE* out_;
    std::FILE* err_;
    bool progressShown_ = false;
    bool errIsTerminal_ = false;
};

}  // namespace tarnwick::cli
