/*
 * Keeps Demux enabled exactly while at least one stream box is ticked.
 */
#include "commands/program_state.h"

namespace tarnwick {

void cbVideoClick(ProgramState& state) {
    state.buttons.bDemux = state.boxes.anyChecked();
}

}  // namespace tarnwick
