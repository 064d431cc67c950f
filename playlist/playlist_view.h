#pragma once

#include <string>
#include <vector>

namespace tarnwick {

// One node of the playlist tree with its children.
struct TreeNode {
    std::string text;
    std::vector<TreeNode> children;

    bool operator==(const TreeNode&) const = default;
};

// Top-level nodes without children.
std::vector<TreeNode> topLevelNodes(const std::vector<std::string>& texts);

// What the window's "XPL" page shows, as plain data: the tag list (one line
// per tag, indented by nesting) and the tree of the title found in it.
struct PlaylistView {
    std::vector<std::string> tags;
    // The design's tree, shown until a playlist names the chosen title.
    std::vector<TreeNode> tree = topLevelNodes({"Video", "Audio", "Subpicture", "Chapter"});
};

}  // namespace tarnwick
