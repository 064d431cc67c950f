#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "commands/options.h"
#include "ps/pack_parser.h"
#include "ps/stream_table.h"
#include "sample/evo_builder.h"

namespace tarnwick::test {

// What one parser pass over some bytes produced.
struct ParserRun {
    std::vector<std::string> lines;    // registration messages
    std::vector<PayloadChunk> chunks;  // offsets are into the whole input
    // Delivered payload bytes, concatenated per (kind, slot of that kind).
    std::map<std::pair<PayloadKind, int>, sample::Bytes> payloads;
    StreamTable table;
    PackParserState finalState;
};

// Runs a fresh parser (after the pass reset of a fresh table) over `bytes`,
// fed as consecutive blocks that end at the given cut points; `quickly`
// false makes it take every byte outside a payload one by one.
ParserRun runParser(const sample::Bytes& bytes, const std::vector<std::size_t>& cuts = {},
                    PassMode mode = PassMode::Check, const Options& options = {},
                    bool quickly = true);

// The slot that a chunk belongs to for its kind.
int slotOf(const PayloadChunk& chunk);

}  // namespace tarnwick::test
