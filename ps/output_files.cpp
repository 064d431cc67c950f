/*
 * Closes and frees each open sink in forEach's walk, catching a failed close so the walk goes on.
 */
#include "ps/output_files.h"

#include <exception>

namespace tarnwick {

void OutputFiles::closeAll() {
    std::exception_ptr failure;
    files.forEach([&failure](StreamKind, int, std::unique_ptr<StreamSink>& file) {
        if (!file) {
            return;
        }
        try {
            file->close();
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
        // Freed even after a failed close.
        file.reset();
    });
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace tarnwick
