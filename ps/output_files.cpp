#include "ps/output_files.h"

#include <exception>

namespace tarnwick {

void OutputFiles::closeAll() {
    std::exception_ptr failure;
    auto closeEach = [&](auto& files) {
        for (auto& file : files) {
            if (!file) {
                continue;
            }
            try {
                file->close();
            } catch (...) {
                if (!failure) {
                    failure = std::current_exception();
                }
            }
            file.reset();
        }
    };
    closeEach(video);
    closeEach(audio);
    closeEach(subpicture);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace tarnwick
