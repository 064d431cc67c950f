/*
 * Runs Read EVO, Demux and Matroska output over every clip of a playlist title. Each command takes
 * the title's tracks from listedTracks. Reading ticks the boxes of listed streams that the files
 * hold. Demux and Matroska name their outputs after the first clip's base name and add the
 * playlist as a further input. Demux can also caption streams that appear late and warn about
 * listed tracks that no file gave.
 */
#include "commands/title_commands.h"

#include <string>

#include "base/host.h"
#include "base/paths.h"
#include "commands/demux_command.h"
#include "commands/program_state.h"
#include "commands/read_evo.h"
#include "commands/title_source.h"

namespace tarnwick {

namespace {

std::string baseOf(const std::string& path) {
    const std::string name = fileNamePart(path);
    // Drops the extension: FEATURE_1.EVO gives FEATURE_1.
    return name.substr(0, name.size() - extensionPart(name).size());
}

void logTitle(Host& host, const TitleSource& source) {
    const Title& title = source.title;
    host.log("Title " + std::to_string(title.number) + " of " + fileNamePart(source.playlistPath) +
             ": " + title.displayName);
    std::string clips;
    for (const std::string& file : source.files) {
        // Joins the names with commas: two clips log as "FEATURE_1.EVO, FEATURE_2.EVO".
        clips += (clips.empty() ? "" : ", ") + fileNamePart(file);
    }
    host.log("   Clips: " + clips);
}

// A box stands for a stream of the title's files when the last file holds
// it (Read EVO enabled it) or an earlier one did (its findings name it).
void tickListed(ProgramState& state, const std::vector<Track>& tracks) {
    forEachSlot(kOutputSlots, [&](StreamKind kind, int slot) {
        StreamBox& box = state.boxes.at(kind, slot);
        const bool held = box.enabled || state.findings.perSlot.at(kind, slot).code != kNoStream;
        const Track* track = listedTrack(tracks, kind, slot);
        if (held && track != nullptr) {
            box.enabled = true;
            box.checked = true;
            box.caption = track->label();
            box.hint = track->label();
        } else {
            // A box that is not listed or not held keeps its enabled state, caption and hint; only
            // its tick is cleared.
            box.checked = false;
        }
    });
}

}  // namespace

void readTitleCommand(ProgramState& state, Host& host, const TitleSource& source) {
    logTitle(host, source);
    readEvoFiles(state, host, source.files);
    const std::vector<Track> tracks = listedTracks(source.title);
    // Ticking has to follow the read, since the read sets the enabled flags and findings that
    // tickListed tests.
    tickListed(state, tracks);
    host.sessionChanged();
}

void demuxTitleCommand(ProgramState& state, Host& host, const TitleSource& source,
                       bool listedAsTheyAppear, const std::vector<std::string>& laterOutputs) {
    const std::vector<Track> tracks = listedTracks(source.title);
    DemuxChoices choices;
    choices.title = JobTitle{source.title, source.playlist.defaultLanguage};
    choices.moreInputs.push_back(source.playlistPath);
    choices.laterOutputs = laterOutputs;
    if (listedAsTheyAppear) {
        for (const Track& track : tracks) {
            choices.appearingCaptions.push_back(track.label());
        }
        // The lambda refers to the local tracks, which lives through the demuxFiles call below.
        choices.captionOfAppearing =
            [&tracks](const AppearingStream& stream) -> std::optional<std::string> {
            const Track* track = listedTrack(tracks, stream.kind, stream.slot);
            if (track == nullptr) {
                return std::nullopt;
            }
            return track->label();
        };
    }
    // The prefix comes from the first clip, so every clip feeds outputs named after it.
    const std::string prefix = outputPrefixFor(state, baseOf(source.files.front()));
    demuxFiles(state, host, source.files, prefix, choices);
    if (listedAsTheyAppear && !state.CancelRequested) {
        for (const Track& track : tracks) {
            const StreamKind kind = streamKindOf(track.kind);
            if (kind == StreamKind::Video && track.slot() >= kStreamSlots.video) {
                continue;  // no slot of the engine's carries it
            }
            // A track counts as written when any output has its kind and slot. An audio track in
            // slot 1 matches an audio output in slot 1, whichever file it came from.
            bool found = false;
            for (const DemuxedOutput& output : state.demuxedOutputs) {
                found = found || (output.kind == kind && output.slot == track.slot());
            }
            if (!found) {
                host.warn("The title lists " + track.label() +
                          ", which none of its files holds: no file is written for it.");
            }
        }
    }
}

void mkvTitleCommand(ProgramState& state, Host& host, const TitleSource& source,
                     MkvChoices choices) {
    const std::vector<Track> tracks = listedTracks(source.title);
    // The init-capture copies the caller's filter before choices.takes is replaced, so the new
    // test calls the old one rather than itself. An empty filter takes every listed stream.
    choices.takes = [tracks, takes = choices.takes](StreamKind kind, int slot) {
        return listedTrack(tracks, kind, slot) != nullptr && (!takes || takes(kind, slot));
    };
    choices.title = JobTitle{source.title, source.playlist.defaultLanguage};
    choices.moreInputs.push_back(source.playlistPath);
    mkvFiles(state, host, source.files, outputPrefixFor(state, baseOf(source.files.front())),
             choices);
}

}  // namespace tarnwick
