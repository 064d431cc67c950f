// The whole check or demux pass over any bytes, as a file: the input chooses
// the mode, the options, the ticked boxes and the size of the read blocks,
// so that headers and payloads fall across block edges everywhere. The
// analysers run on whatever the parser delivers. Only the pass's own errors
// may end it.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/errors.h"
#include "base/file_io.h"
#include "base/host.h"
#include "commands/demux_pass.h"
#include "commands/program_state.h"
#include "ps/output_files.h"

namespace {

class NullHost : public tarnwick::Host {
  public:
    void log(std::string_view) override {}
};

// A folder of its own for the source and the outputs, removed at the end; in
// memory where the system offers it, since every input rewrites the files.
std::filesystem::path scratchRoot() {
    std::error_code error;
    if (std::filesystem::is_directory("/dev/shm", error)) {
        return "/dev/shm";
    }
    return std::filesystem::temp_directory_path();
}

struct Workspace {
    std::filesystem::path folder =
        scratchRoot() / ("tarnwick_fuzz_pass_" + std::to_string(::getpid()));
    Workspace() { std::filesystem::create_directories(folder); }
    ~Workspace() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string file(const char* name) const { return (folder / name).string(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kSetup = 4;
    if (size < kSetup) {
        return 0;
    }
    static Workspace workspace;
    static tarnwick::ProgramState state;
    state.streams = {};
    state.boxes = {};
    const bool demuxMode = data[0] & 1;
    state.options.cbCountFr = data[0] & 2;
    state.options.cbDetails = data[0] & 4;
    state.options.cbFastCheck = data[0] & 8;
    state.fastCheckLimit = data[1];
    // Blocks of 1 to 4096 bytes.
    state.ReadBuffer.resize(1 + (static_cast<std::size_t>(data[2]) << 4 | (data[3] & 0x0F)));
    data += kSetup;
    size -= kSetup;

    const std::string source = workspace.file("source.evo");
    {
        std::ofstream out(source, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    NullHost host;
    try {
        tarnwick::InputFile input(source);
        if (!demuxMode) {
            demux(state, host, tarnwick::PassMode::Check, input);
            return 0;
        }
        // A few outputs, and a ticked box without a file: it must stay unwritten.
        tarnwick::OutputFiles outputs;
        outputs.files.at(tarnwick::StreamKind::Video, 0) =
            tarnwick::rawStreamFile(workspace.file("v0"));
        outputs.files.at(tarnwick::StreamKind::Audio, 1) =
            tarnwick::rawStreamFile(workspace.file("a1"));
        outputs.files.at(tarnwick::StreamKind::Subpicture, 0) =
            tarnwick::rawStreamFile(workspace.file("s0"), true);
        state.boxes.at(tarnwick::StreamKind::Video, 0).checked = true;
        state.boxes.at(tarnwick::StreamKind::Video, 1).checked = true;
        state.boxes.at(tarnwick::StreamKind::Audio, 1).checked = true;
        state.boxes.at(tarnwick::StreamKind::Subpicture, 0).checked = true;
        demux(state, host, tarnwick::PassMode::Demux, input, &outputs);
        outputs.closeAll();
    } catch (const tarnwick::CommandError&) {
    }
    return 0;
}
