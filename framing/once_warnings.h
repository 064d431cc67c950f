#pragma once

#include <set>
#include <string>
#include <utility>

#include "framing/framer.h"

namespace tarnwick::framing {

// Passes each kind of warning on once: a damaged stream repeats the same
// damage far more often than anyone wants to read it.
class OnceWarnings {
  public:
    explicit OnceWarnings(Framer::WarningSink sink) : sink_(std::move(sink)) {}

    void warn(const std::string& text) {
        if (sink_ && given_.insert(text).second) {
            sink_(text);
        }
    }

  private:
    Framer::WarningSink sink_;
    std::set<std::string> given_;
};

}  // namespace tarnwick::framing
