#pragma once

#include <cstdio>

namespace tarnwick::cli {

// Makes text UTF-8 at the console's edges, as it is inside the program. On
// Windows the arguments are read as the system keeps them (UTF-16) and handed
// on as UTF-8 in `argv`, which then points at storage that lives as long as
// the program; a console shows what is written to it as UTF-8; and standard
// output and error take bytes as they are, so that the message log ends its
// lines as on every other platform. Elsewhere all of this holds already and
// nothing changes.
void useUtf8Console(int& argc, char**& argv);

// True when `stream` is a terminal (on Windows a console) that can rewrite
// its last line in place ("\r" and "ESC[K").
bool rewritesLines(std::FILE* stream);

}  // namespace tarnwick::cli
