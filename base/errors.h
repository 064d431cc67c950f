#pragma once

#include <stdexcept>
#include <string>

namespace tarnwick {

// An error that ends the running command. Its text is the message the user
// sees, e.g. Cannot open file "x". No such file or directory
class CommandError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace tarnwick
