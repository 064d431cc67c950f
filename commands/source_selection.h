#pragma once

#include <string>

namespace tarnwick {

struct ProgramState;
struct SourceNames;

// Adopts the source path now in eEVOfile: sets EVOname, EVObase and EVOdir,
// and when the source lies in a disc's HVDVD_TS folder, points the playlist
// at the sibling ADV_OBJ folder. Switches "Read EVO" and "Read XPL" on or off.
void EVOadj(ProgramState& state);

// Adopts the playlist path now in eXPLfile: sets XPLname and XPLdir, and when
// the playlist lies in a disc's ADV_OBJ folder, derives EVOdir from it.
void XPLadj(ProgramState& state);

// The source's own name without its extension (FEATURE_1 for FEATURE_1.EVO):
// EVObase before a command marked it with "_2". The playlist names the
// files by this name.
std::string sourceBase(const SourceNames& names);

}  // namespace tarnwick
