#pragma once

#include <memory>
#include <string>

#include "base/file_io.h"
#include "commands/demuxed_output.h"
#include "ps/stream_code.h"
#include "ps/stream_sink.h"
#include "ps/stream_table.h"

namespace tarnwick {

class Host;
struct ProgramState;

// The extension of a slot's output: the option's edit, or, for files meant
// for a muxer, the usual extension of the stream's codec.
std::string outputExtension(const ProgramState& state, StreamKind kind, StreamCode code);

// How a slot's stream is written into its (already created) file: as
// carried, or, for a muxer, LPCM as WAV and subpictures as PGS. What a
// conversion leaves out is told to the host's warnings.
std::unique_ptr<StreamSink> makeStreamSink(const ProgramState& state, Host& host, StreamKind kind,
                                           StreamCode code, std::unique_ptr<OutputFile> file);

// The form makeStreamSink writes a slot's stream in.
OutputForm outputForm(const ProgramState& state, StreamKind kind, StreamCode code);

}  // namespace tarnwick
