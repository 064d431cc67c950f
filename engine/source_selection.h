#pragma once

namespace tarnwick {

struct ProgramState;

// Adopts the source path now in eEVOfile: sets EVOname, EVObase and EVOdir,
// and when the source lies in a disc's HVDVD_TS folder, points the playlist
// at the sibling ADV_OBJ folder. Switches "Read EVO" and "Read XPL" on or off.
void EVOadj(ProgramState& state);

// Adopts the playlist path now in eXPLfile: sets XPLname and XPLdir, and when
// the playlist lies in a disc's ADV_OBJ folder, derives EVOdir from it.
void XPLadj(ProgramState& state);

}  // namespace tarnwick
