/*
 * Looks up the coding registered for a stream code and returns its extension, or an empty view
 * when no coding is registered.
 */
#include "mux/codec_extension.h"

#include "ps/codings.h"

namespace tarnwick {

std::string_view codecExtension(StreamCode code) {
    const CodingEntry* coding = codingOf(code);
    return coding != nullptr ? coding->extension : std::string_view();
}

}  // namespace tarnwick
