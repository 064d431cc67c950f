/*
 * Builds mkvmerge's arguments for one title and writes them as a JSON option file, with a chapter
 * XML beside it when there are chapters. writeMkvmergeJob calls mkvmergeArguments, which splits
 * the inputs into those Matroska takes and those it leaves out. It then emits per-input options
 * and derives shiftMs from the most negative delay. The chapters move by that same shift, so they
 * stay aligned with the tracks. Every path passes through absolutePath, and defaultTrackFlags
 * shares defaultOfType with the argument builder so both name the same default tracks.
 */
#include "mux/mkvmerge_job.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>

#include "base/errors.h"
#include "base/file_io.h"
#include "base/paths.h"
#include "base/utf8_text.h"
#include "mux/language_code.h"
#include "mux/stream_delay.h"

namespace tarnwick {
namespace {

// Every input holds one track, which mkvmerge numbers 0.
const std::string kTrack = "0:";

// The folder it is made absolute against (the current one) may hold any
// bytes as well as the name.
std::string absolutePath(const std::string& path) {
    // The name is tested before it is converted, so a name with other bytes is refused with this
    // message and never reaches pathFromUtf8.
    if (!isUtf8(path)) {
        throw CommandError("The path \"" + cleanText(path) +
                           "\" is not UTF-8 text, which a mkvmerge option file must be");
    }
    // The error_code overload of std::filesystem::absolute reports failure through `error` instead
    // of throwing; the string built from its result is only used once `error` is known to be
    // clear.
    std::error_code error;
    const std::string absolute =
        utf8FromPath(std::filesystem::absolute(pathFromUtf8(path), error).lexically_normal());
    if (error) {
        throw CommandError("The path \"" + cleanText(path) + "\" cannot be made absolute for a " +
                           "mkvmerge option file: " + error.message());
    }
    // A relative name that passed the first check can still fail here, and cleanText turns the bad
    // bytes into U+FFFD for the message.
    if (!isUtf8(absolute)) {
        throw CommandError("The path \"" + cleanText(absolute) +
                           "\" is not UTF-8 text, which a mkvmerge option file must be");
    }
    return absolute;
}

// Whole milliseconds a track's time zero lies after the first picture.
std::int64_t delayMs(const MuxInput& input) {
    // An input without a delay counts as 0. Rounding goes half away from zero: 135 ticks give (135
    // + 45) / 90 = 2 ms, and -135 ticks give -2 ms.
    return input.delayTicks ? ticksToRoundedMs(*input.delayTicks) : 0;
}

bool takesDefaultDuration(MuxInputKind kind) {
    // An MPEG-2 sequence header always carries the rate and mkvmerge follows
    // it and the repeat flags of soft pulldown, which a forced duration would
    // override; VC-1 and H.264 may lack a rate, and mkvmerge then takes 25.
    return kind == MuxInputKind::Vc1Video || kind == MuxInputKind::H264Video;
}

// The language as mkvmerge takes it; a code it would refuse is noted.
std::string checkedLanguage(const std::string& language, const std::string& what,
                            std::vector<std::string>& notes) {
    // A note is written only when a non-empty code other than "und" maps to "und", so an empty
    // language becomes "und" without one.
    std::string code = matroskaLanguage(language);
    if (code == kUndeterminedLanguage && !language.empty() && language != kUndeterminedLanguage) {
        notes.push_back(what + ": the language \"" + cleanText(language) +
                        "\" is no ISO 639 code; \"und\" is written");
    }
    return code;
}

// The first preferred input of a type, else its first one; nullptr when
// the job has none of the type.
const MuxInput* defaultOfType(const std::vector<const MuxInput*>& inputs, MuxTrackType type) {
    // Stays nullptr until an input of the type is met; a preferred input returns at once, so of
    // two preferred inputs the earlier one wins.
    const MuxInput* first = nullptr;
    for (const MuxInput* input : inputs) {
        if (trackTypeOf(input->kind) != type) {
            continue;
        }
        if (input->preferredDefault) {
            return input;
        }
        if (first == nullptr) {
            first = input;
        }
    }
    return first;
}

void writeText(const std::string& path, const std::string& text, const FileCreator& create) {
    const std::unique_ptr<OutputFile> file = create(path);
    // The text's chars are handed over as raw bytes, all in one write, and the file is closed
    // before the function returns.
    file->write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    file->close();
}

}  // namespace

// The switch names every enumerator; the return after it is reached only by a value outside the
// enumeration.
MuxTrackType trackTypeOf(MuxInputKind kind) {
    switch (kind) {
        case MuxInputKind::Vc1Video:
        case MuxInputKind::Mpeg2Video:
        case MuxInputKind::H264Video:
            return MuxTrackType::Video;
        case MuxInputKind::Ac3Audio:
        case MuxInputKind::Eac3Audio:
        case MuxInputKind::DtsAudio:
        case MuxInputKind::TrueHdAudio:
        case MuxInputKind::WavAudio:
            return MuxTrackType::Audio;
        case MuxInputKind::PgsSubtitles:
        case MuxInputKind::RawSubpictures:
            return MuxTrackType::Subtitles;
    }
    return MuxTrackType::Audio;
}

bool matroskaTakes(MuxInputKind kind) {
    return kind != MuxInputKind::RawSubpictures;
}

std::string mkvmergeJobFile(const std::string& prefix) {
    return prefix + ".mkvmerge.json";
}

std::string chaptersFile(const std::string& prefix) {
    return prefix + ".chapters.xml";
}

std::string mkvFile(const std::string& prefix) {
    return prefix + ".mkv";
}

// One flag per input at the same index. Left-out inputs get false because their addresses never
// match a default, which is found among `kept` pointers into the same vector.
std::vector<bool> defaultTrackFlags(const std::vector<MuxInput>& inputs) {
    std::vector<const MuxInput*> kept;
    for (const MuxInput& input : inputs) {
        if (matroskaTakes(input.kind)) {
            kept.push_back(&input);
        }
    }
    const MuxInput* videoDefault = defaultOfType(kept, MuxTrackType::Video);
    const MuxInput* audioDefault = defaultOfType(kept, MuxTrackType::Audio);
    std::vector<bool> flags;
    for (const MuxInput& input : inputs) {
        flags.push_back(&input == videoDefault || &input == audioDefault);
    }
    return flags;
}

MkvmergeArguments mkvmergeArguments(const MkvmergeJob& job) {
    MkvmergeArguments result;
    std::vector<const MuxInput*> kept;
    for (const MuxInput& input : job.inputs) {
        if (matroskaTakes(input.kind)) {
            kept.push_back(&input);
        } else {
            result.leftOut.push_back(input);
        }
    }
    // Reached when the job has no inputs or every input is RawSubpictures.
    if (kept.empty()) {
        throw CommandError("No stream for the mkvmerge job: Matroska takes none of the files");
    }

    std::vector<std::string>& args = result.arguments;
    // The output path is checked first, so a non-UTF-8 prefix throws before any input is looked
    // at.
    args = {"--output", absolutePath(mkvFile(job.prefix))};
    if (!job.title.empty()) {
        args.insert(args.end(), {"--title", cleanText(job.title)});
    }
    if (!job.chapters.empty()) {
        args.insert(args.end(), {"--chapters", absolutePath(chaptersFile(job.prefix))});
        // Called only for its note; the returned code is dropped, and the chapter language goes
        // into the XML through writeMkvmergeJob.
        checkedLanguage(job.chapterLanguage, "Chapter names", result.notes);
    }

    // Starting at 0 keeps the shift from ever being negative. With delays of +200, -120 and 0 ms,
    // earliest is -120, shiftMs is 120, and the syncs are 320, 0 and 120.
    std::int64_t earliest = 0;
    for (const MuxInput* input : kept) {
        earliest = std::min(earliest, delayMs(*input));
    }
    result.shiftMs = -earliest;
    const MuxInput* videoDefault = defaultOfType(kept, MuxTrackType::Video);
    const MuxInput* audioDefault = defaultOfType(kept, MuxTrackType::Audio);
    for (const MuxInput* input : kept) {
        const std::string language =
            checkedLanguage(input->language, "\"" + cleanText(input->path) + "\"", result.notes);
        args.insert(args.end(), {"--language", kTrack + language});
        if (!input->name.empty()) {
            args.insert(args.end(), {"--track-name", kTrack + cleanText(input->name)});
        }

        // The same defaultOfType calls as in defaultTrackFlags, so the job's flags and those
        // function's flags agree.
        const bool isDefault = input == videoDefault || input == audioDefault;
        args.insert(args.end(), {"--default-track-flag", kTrack + (isDefault ? "yes" : "no")});

        // A sync of 0 is left out of the arguments.
        if (const std::int64_t sync = delayMs(*input) - earliest; sync != 0) {
            args.insert(args.end(), {"--sync", kTrack + std::to_string(sync)});
        }
        // Zero in either part of the rate writes no duration; 24000/1001 gives "0:24000/1001p".
        if (input->frameRate && input->frameRate->numerator != 0 &&
            input->frameRate->denominator != 0 && takesDefaultDuration(input->kind)) {
            args.insert(args.end(), {"--default-duration",
                                     kTrack + std::to_string(input->frameRate->numerator) + "/" +
                                         std::to_string(input->frameRate->denominator) + "p"});
        }
        // The path comes last because mkvmerge applies the options before a file name to that
        // file.
        args.push_back(absolutePath(input->path));
    }
    return result;
}

// Only the checks matter; the absolute path is discarded.
void checkMkvmergePath(const std::string& path) {
    absolutePath(path);
}

// Arguments are built first, so every CommandError they raise comes before any file is written.
WrittenMkvmergeJob writeMkvmergeJob(const MkvmergeJob& job, const FileCreator& create) {
    MkvmergeArguments arguments = mkvmergeArguments(job);
    WrittenMkvmergeJob written;
    written.jobFile = mkvmergeJobFile(job.prefix);
    written.mkvFile = mkvFile(job.prefix);
    if (!job.chapters.empty()) {
        written.chaptersFile = chaptersFile(job.prefix);
        // A copy is shifted, leaving the job unchanged; with shiftMs 120 a chapter at 0 ms starts
        // at 120 ms.
        std::vector<ChapterMark> shifted = job.chapters;
        for (ChapterMark& mark : shifted) {
            mark.startMs += arguments.shiftMs;
        }
        // The chapter file is written before the job file.
        writeText(written.chaptersFile, chapterXml(shifted, job.chapterLanguage), create);
    }
    // Every text in it is UTF-8 by now, so the strict serializer cannot throw.
    writeText(written.jobFile, nlohmann::json(arguments.arguments).dump(2) + "\n", create);
    written.leftOut = std::move(arguments.leftOut);
    written.notes = std::move(arguments.notes);
    return written;
}

}  // namespace tarnwick
