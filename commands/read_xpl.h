#pragma once

#include <cstddef>

#include "commands/program_state.h"
#include "playlist/tag_scanner.h"

namespace tarnwick {

class Host;

// How the playlist is read; tests make the blocks small to cut tags at block
// ends, and the budget small to reach it with small files.
struct XplReadSettings {
    std::size_t blockSize = kReadBufferSize;  // at most kReadBufferSize
    // Heap bytes that the tag list may take, and later the list and the
    // title's tree together.
    std::size_t tagListBudget = kTagListBudget;
};

// "Read XPL": lists the tags of the playlist named in eXPLfile, cuts the list
// down to the title that mentions the source's own name (without the "_2"
// marks of EVObase), shows that title as a tree and captions the stream boxes
// of its tracks with the playlist's labels. The boxes of streams that the
// last pass found and the title lists no track for stay as Read EVO showed
// them; the others are disabled with their placeholder captions.
// Throws CommandError when the file cannot be opened or read, when an
// attribute item's index is no integer, or when the tag list or the tree
// outgrows the budget; once the file was opened, it is closed and "Read XPL" is usable
// again on every way out, and the tag list shows what was read.
void readXplCommand(ProgramState& state, Host& host, const XplReadSettings& settings = {});

}  // namespace tarnwick
