#include "commands/title_tree.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/host.h"
#include "commands/program_state.h"
#include "playlist/attributes.h"
#include "playlist/codec_tables.h"
#include "playlist/heap_budget.h"
#include "playlist/title_cut.h"

namespace tarnwick {

namespace {

// Top-level nodes of the title's tree, in their order.
enum Node : std::size_t { InfoNode, VideoNode, AudioNode, SubtitleNode, ChapterNode };

constexpr int kVideoBoxesListed = 1;

// The slot of a track or stream number (1 to 16), or -1 when it has none.
int slotOf(std::int32_t number) {
    return number >= 1 && number <= kListedTracks ? number - 1 : -1;
}

std::string twoDigits(int slot) {
    char text[4];
    std::snprintf(text, sizeof text, "%02d", slot);
    return text;
}

void showBox(StreamBox& box, const std::string& label) {
    box.enabled = true;
    box.checked = true;
    box.caption = label;
}

// What the tree may take: the room that the tag list leaves in the budget.
// Each chapter or title line adds nodes whose texts may repeat long values
// that the attribute holders kept, so a list of short lines could otherwise
// make a tree many times its size.
HeapBudget treeBudget(const std::vector<std::string>& tags, std::size_t budget) {
    const std::size_t list = linesCost(tags);
    return HeapBudget(budget - std::min(list, budget),
                      "Too many entries in the playlist's title: with its tag list, its tree "
                      "would exceed " +
                          std::to_string(budget) + " bytes");
}

// Holders of the attributes looked up while the tree is built.
class TitleTreeBuilder {
  public:
    TitleTreeBuilder(ProgramState& state, Host& host, std::size_t budget)
        : state_(state), host_(host), budget_(treeBudget(state.playlist.tags, budget)) {}

    std::vector<TreeNode> build(const std::vector<std::string>& tags,
                                const std::string& playlistName) {
        tree_ = topLevelNodes({"Info", "Video", "Audio", "Subtitle", "Chapter"});
        if (!playlistName.empty()) {
            add(InfoNode, "Title: " + playlistName);
        }
        for (const std::string& whole : tags) {
            const std::string_view line = readBack(whole);
            // Each pattern ends with a blank, so that attribute items and
            // lists (VideoAttributeItem, ChapterList) do not match.
            if (containsFolded(line, "<TITLE ")) {
                title(line);
            }
            if (containsFolded(line, "<VIDEO ")) {
                video(line);
            }
            if (containsFolded(line, "<AUDIO ")) {
                audio(line);
            }
            if (containsFolded(line, "<SUBTITLE ")) {
                subtitle(line);
            }
            if (containsFolded(line, "<CHAPTER ")) {
                chapter(line);
            }
        }
        return std::move(tree_);
    }

  private:
    void add(Node node, const std::string& text) {
        std::vector<TreeNode>& children = tree_[node].children;
        budget_.reserve(children, children.size() + 1);
        // The node holds a copy at the text's exact size.
        budget_.take(stringCost(text.size()));
        children.push_back({text, {}});
    }

    void title(std::string_view line) {
        AttrValue(line, "displayName", titleName_);
        add(InfoNode, "Name: " + titleName_);
        AttrValue(line, "titleDuration", titleDuration_);
        add(InfoNode, "Duration: " + titleDuration_);
    }

    void video(std::string_view line) {
        const int slot = slotOf(AttrInt(line, "track"));
        if (slot < 0 || state_.listedTracks.at(StreamKind::Video, slot)) {
            return;
        }
        const std::int32_t item = AttrInt(line, "mediaAttr");
        if (!isAttributeItem(item)) {
            return;
        }
        state_.listedTracks.at(StreamKind::Video, slot) = true;
        const std::string label =
            state_.codecs.entry(StreamKind::Video, item) + ".stream." + std::to_string(slot);
        add(VideoNode, label);
        host_.log(label + " found!");
        if (slot < kVideoBoxesListed) {
            // The hint stays as it was.
            showBox(state_.boxes.at(StreamKind::Video, slot), label);
        }
    }

    void audio(std::string_view line) {
        listStream(line, audioDescription_, AudioNode, StreamKind::Audio);
    }

    void subtitle(std::string_view line) {
        listStream(line, subtitleDescription_, SubtitleNode, StreamKind::Subpicture);
    }

    void listStream(std::string_view line, std::string& description, Node node, StreamKind kind) {
        const int slot = slotOf(AttrInt(line, "streamNumber"));
        if (slot < 0 || state_.listedTracks.at(kind, slot)) {
            return;
        }
        const std::int32_t item = AttrInt(line, "mediaAttr");
        if (!isAttributeItem(item)) {
            return;
        }
        state_.listedTracks.at(kind, slot) = true;
        AttrValue(line, "description", description);
        const std::string label =
            state_.codecs.entry(kind, item) + ".stream." + twoDigits(slot) + "." + description;
        add(node, label);
        host_.log(label + " found!");
        StreamBox& box = state_.boxes.at(kind, slot);
        showBox(box, label);
        box.hint = label;
    }

    void chapter(std::string_view line) {
        AttrValue(line, "titleTimeBegin", chapterTime_);
        AttrValue(line, "displayName", chapterName_);
        add(ChapterNode, chapterTime_ + ": " + chapterName_);
    }

    ProgramState& state_;
    Host& host_;
    HeapBudget budget_;
    std::vector<TreeNode> tree_;
    std::string titleName_;
    std::string titleDuration_;
    std::string audioDescription_;
    std::string subtitleDescription_;
    std::string chapterTime_;
    std::string chapterName_;
};

}  // namespace

void showTitle(ProgramState& state, const std::string& playlistName, Host& host,
               std::size_t budget) {
    // The ticks set here count, also those set before the tree outgrew its
    // budget.
    state.xplRead.titleFound = true;
    state.playlist.tree =
        TitleTreeBuilder(state, host, budget).build(state.playlist.tags, playlistName);
}

}  // namespace tarnwick
