/*
 * Builds the tree shown for one title from the cut tag list and records what it finds in the
 * program state. TitleTreeBuilder reads each line once, limited by readBack, and hands it to every
 * handler whose element start it contains. Track handlers mark state.listedTracks, so an already
 * marked slot is skipped, and they tick and caption the matching boxes. showTitle stores the
 * finished tree in state.playlist.tree and then runs cbVideoClick.
 */
#include "playlist/title_tree.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/host.h"
#include "engine/program_state.h"
#include "playlist/attributes.h"
#include "playlist/codec_tables.h"
#include "playlist/title_cut.h"

namespace tarnwick {

namespace {

// Top-level nodes of the title's tree, in their order.
enum Node : std::size_t { kInfo, kVideo, kAudio, kSubtitle, kChapter };

// Only video slot 0 gets its box shown; later video slots are logged and listed in the tree only.
constexpr int kVideoBoxesListed = 1;

// The slot of a track or stream number (1 to 16), or -1 when it has none.
int slotOf(std::int32_t number) {
    // Example: number 3 gives slot 2; 0 and negative numbers give -1.
    return number >= 1 && number <= kListedTracks ? number - 1 : -1;
}

// Zero-padded, so slot 3 reads "03" in audio and subtitle labels.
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

// Holders of the attributes looked up while the tree is built.
class TitleTreeBuilder {
  public:
    TitleTreeBuilder(ProgramState& state, Host& host) : state_(state), host_(host) {}

    std::vector<TreeNode> build(const std::vector<std::string>& tags,
                                const std::string& playlistName) {
        // Fresh on every build; the order matches Node, so tree_[node] reaches the right top-level
        // node.
        tree_ = topLevelNodes({"Info", "Video", "Audio", "Subtitle", "Chapter"});
        if (!playlistName.empty()) {
            add(kInfo, "Title: " + playlistName);
        }
        // A line may hold more than one pattern; each match runs its own handler.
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
    void add(Node node, const std::string& text) { tree_[node].children.push_back({text, {}}); }

    void title(std::string_view line) {
        AttrValue(line, "displayName", titleName_);
        add(kInfo, "Name: " + titleName_);
        AttrValue(line, "titleDuration", titleDuration_);
        add(kInfo, "Duration: " + titleDuration_);
    }

    void video(std::string_view line) {
        const int slot = slotOf(AttrInt(line, "track"));
        // A slot marked already, in this build or an earlier one, is skipped, so a track named
        // twice gets one node.
        if (slot < 0 || state_.listedTracks.video[slot]) {
            return;
        }
        const std::int32_t item = AttrInt(line, "mediaAttr");
        // mediaAttr is one-based, hence item - 1 below; an item outside the table skips the line
        // without marking the slot.
        if (!isAttributeItem(item)) {
            return;
        }
        state_.listedTracks.video[slot] = true;
        const std::string label =
            state_.codecs.VideoCodecs[item - 1] + ".stream." + std::to_string(slot);
        add(kVideo, label);
        host_.log(label + " found!");
        if (slot < kVideoBoxesListed) {
            // The hint stays as it was.
            showBox(state_.boxes.video[slot], label);
        }
    }

    void audio(std::string_view line) {
        listStream(line, state_.listedTracks.audio, state_.codecs.AudioCodecs, audioDescription_,
                   kAudio, state_.boxes.audio);
    }

    void subtitle(std::string_view line) {
        listStream(line, state_.listedTracks.subpicture, state_.codecs.SubpictureCodecs,
                   subtitleDescription_, kSubtitle, state_.boxes.subpicture);
    }

    template <std::size_t B>
    void listStream(std::string_view line, std::array<bool, kListedTracks>& listed,
                    const std::array<std::string, kAttributeItems>& codecs,
                    std::string& description, Node node, std::array<StreamBox, B>& boxes) {
        // Example: streamNumber 3, mediaAttr 1 and description "English" give codecs[0] +
        // ".stream.02.English"; video labels use the bare slot instead.
        const int slot = slotOf(AttrInt(line, "streamNumber"));
        if (slot < 0 || listed[slot]) {
            return;
        }
        const std::int32_t item = AttrInt(line, "mediaAttr");
        if (!isAttributeItem(item)) {
            return;
        }
        listed[slot] = true;
        AttrValue(line, "description", description);
        const std::string label =
            codecs[item - 1] + ".stream." + twoDigits(slot) + "." + description;
        add(node, label);
        host_.log(label + " found!");
        StreamBox& box = boxes[slot];
        showBox(box, label);
        // Unlike video, the box hint becomes the label too.
        box.hint = label;
    }

    void chapter(std::string_view line) {
        AttrValue(line, "titleTimeBegin", chapterTime_);
        AttrValue(line, "displayName", chapterName_);
        // Each chapter line adds a node "time: name", with no check against repeats.
        add(kChapter, chapterTime_ + ": " + chapterName_);
    }

    ProgramState& state_;
    Host& host_;
    std::vector<TreeNode> tree_;
    std::string titleName_;
    std::string titleDuration_;
    std::string audioDescription_;
    std::string subtitleDescription_;
    std::string chapterTime_;
    std::string chapterName_;
};

}  // namespace

void showTitle(ProgramState& state, const std::string& playlistName, Host& host) {
    // The builder is a temporary; the marks it sets stay in state.
    state.playlist.tree = TitleTreeBuilder(state, host).build(state.playlist.tags, playlistName);
    // A tick set here counts as a click: "Demux" follows the ticks.
    cbVideoClick(state);
}

}  // namespace tarnwick
