#include "cli/playlist_output.h"

#include <string>
#include <vector>

#include "base/utf8_text.h"
#include "playlist/playlist_view.h"

namespace tarnwick::cli {

namespace {

// A playlist may hold any bytes: what reaches a terminal is text, one line
// a line, without the controls that a terminal would obey.
void printLine(const std::string& line, std::FILE* out) {
    const std::string text = cleanText(line);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fputc('\n', out);
}

void printNodes(const std::vector<TreeNode>& nodes, const std::string& indent, std::FILE* out) {
    for (const TreeNode& node : nodes) {
        printLine(indent + node.text, out);
        printNodes(node.children, indent + "  ", out);
    }
}

}  // namespace

void printPlaylist(const PlaylistView& view, bool tags, bool tree, std::FILE* out) {
    if (tags) {
        for (const std::string& line : view.tags) {
            printLine(line, out);
        }
    }
    if (tags && tree) {
        printLine("", out);
    }
    if (tree) {
        printNodes(view.tree, "", out);
    }
    std::fflush(out);
}

}  // namespace tarnwick::cli
