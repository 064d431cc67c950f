/*
 * Turns a Progress into the text the faces show, supplies the host's default clock in days, and
 * ends every command with the same log lines, activity and cleared progress.
 */
#include "base/host.h"

#include "base/text_format.h"

namespace tarnwick {

std::string progressText(const Progress& progress) {
    if (progress.unit == Progress::Unit::Bytes) {
        return progress.lead + std::to_string(progress.position) + "/" +
               std::to_string(progress.size) + " bytes";
    }
    // Integer division by 1048576 (one MiB) truncates: a position of 9437183 bytes shows as 8.
    std::string text = progress.lead + std::to_string(progress.position / 1048576) + "/" +
                       std::to_string(progress.size / 1048576) + " Mbytes";
    if (progress.remaining) {
        text += ", Remaining time: " + formatLongTime(progress.remaining->count());
    }
    return text;
}

double Host::now() {
    // The cast to Days gives the time since the system clock's epoch as a double, fractions of a
    // day kept.
    return std::chrono::duration_cast<Days>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void finishCommand(Host& host) {
    host.log("Done.");
    host.log("");
    host.activity("Ready");
    host.clearProgress();
}

}  // namespace tarnwick
