/*
 * Turns each text into a childless tree node, keeping the order of the texts.
 */
#include "playlist/playlist_view.h"

namespace tarnwick {

std::vector<TreeNode> topLevelNodes(const std::vector<std::string>& texts) {
    std::vector<TreeNode> nodes;
    nodes.reserve(texts.size());
    for (const std::string& text : texts) {
        nodes.push_back({text, {}});
    }
    return nodes;
}

}  // namespace tarnwick
