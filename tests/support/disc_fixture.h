#pragma once

#include <string>

#include "commands/program_state.h"
#include "sample/command.h"
#include "sample/evo_builder.h"
#include "tests/support/recording_host.h"

namespace tarnwick::test {

// A disc layout in a temporary folder (ROOT/HVDVD_TS, ROOT/ADV_OBJ), a fresh
// program state and a recording host, for running whole commands.
class DiscFixture {
  public:
    DiscFixture();

    // Writes ROOT/HVDVD_TS/<name> and returns its full path.
    std::string writeEvo(const std::string& name, const sample::Bytes& bytes);
    // Chooses a source as the window does: eEVOfile, then EVOadj.
    void choose(const std::string& path);
    std::string videoFolder() const;

    sample::TempDir dir{"tarnwick_disc"};
    ProgramState state;
    RecordingHost host;
};

}  // namespace tarnwick::test
