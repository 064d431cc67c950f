/*
 * Turns the command line into Arguments in two stages: a Grammar builds one CLI11 subcommand per
 * command, binding plain flags straight into Arguments and text-valued options into RawValues, and
 * after the parse takeRawValues checks and copies only the options that actually appeared. Options
 * are found again through a map keyed by command and option name, because several commands share
 * option names. One table of texts drives the command list, each command's help through
 * HelpFormatter, and the short reminder shown with a usage error. Help is made by building a fresh
 * Grammar, so it lists the same options the parser accepts.
 */
#include "cli/arguments.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

#include "ps/slot_table.h"

namespace tarnwick::cli {

namespace {

// The usage line and the words that open each command's help.
struct CommandText {
    // Compared exactly with the first argument and with the subcommand's name; commandText finds
    // an entry by it.
    const char* name;
    const char* summary;  // its line in the list of commands
    // Printed first in the command's help and alone in a usage reminder; its continuation lines
    // are indented to sit under the command's options.
    const char* usage;
    const char* description;
};

// This table is the list of commands: parseArguments rejects a first argument not named here
// before CLI11 sees it, and Grammar::command dereferences the entry found here without a check, so
// each subcommand the Grammar adds needs a row.
const CommandText kCommandTexts[] = {
    {"read", "the streams of an EVO or VOB file (\"Read EVO\")",
     "usage: tarnwick-cli read SOURCE [--playlist PLAYLIST [--title N]] [--json] [--no-continue]\n"
     "                         [--full] [--no-count-frames] [--no-details] [--progress]",
     "Reads an EVO or VOB file and reports its streams (\"Read EVO\"): the message log goes\n"
     "to standard output. FEATURE_1.EVO goes on into FEATURE_2.EVO. With --playlist, the\n"
     "files read are the clips of a title of the playlist instead."},
    {"demux", "each stream into a file of its own (\"Demux\")",
     "usage: tarnwick-cli demux SOURCE [-o DIR] [--streams LIST] [--playlist PLAYLIST [--title "
     "N]]\n"
     "                          [--json FILE] [--no-continue] [--full] [--no-count-frames]\n"
     "                          [--no-details] [--ext VIDEO,AUDIO,SUB|codec]\n"
     "                          [--subtitles raw|pgs] [--mkvmerge] [--progress]",
     "Reads the file as \"read\" does, then writes its streams into one file each (\"Demux\"),\n"
     "named after the source and the stream: FEATURE_1_2.DD+.stream.01.mpa. Without\n"
     "--streams every stream is written, also one that first appears after the ~300 MB\n"
     "that the read looks at: its file is created when the stream appears. With\n"
     "--playlist the whole title is written: the title whose clips play SOURCE (or title\n"
     "N), its clips read in order (looked for in SOURCE's folder) into the same files,\n"
     "exactly the streams that the title lists and the files hold, named after the first\n"
     "clip and the playlist's labels: FEATURE_1.DD+.6ch.stream.01.en.mpa. With --ext codec\n"
     "the files are made for a muxer: each gets its codec's extension (.vc1, .eac3, ...),\n"
     "LPCM is written as WAV and subpictures as PGS subtitles; --mkvmerge then also writes\n"
     "PREFIX.mkvmerge.json, which `mkvmerge @PREFIX.mkvmerge.json` turns into one MKV."},
    {"mkv", "the streams into one Matroska file, in one pass",
     "usage: tarnwick-cli mkv SOURCE [-o FILE.mkv] [--streams LIST] [--playlist PLAYLIST\n"
     "                        [--title N]] [--json FILE] [--no-continue] [--full]\n"
     "                        [--no-count-frames] [--no-details] [--progress]",
     "Reads the file as \"read\" does, then writes its streams into one Matroska file in\n"
     "one pass: each stream a track (subpictures as PGS subtitles, LPCM as PCM), timed by\n"
     "its own time stamps, with the languages, names, default tracks and chapters that\n"
     "the mkvmerge job of \"demux --mkvmerge\" gives. Without -o the file is named after\n"
     "the source: FEATURE_1_2.mkv. With --playlist the whole title is written: its clips\n"
     "in order, exactly the streams it lists. Ctrl-C ends the file where the reading\n"
     "stopped, whole and playable."},
    {"xpl", "the title of a playlist that plays an EVO file (\"Read XPL\")",
     "usage: tarnwick-cli xpl PLAYLIST [--evo SOURCE] [--tags] [--tree] [--progress]",
     "Reads a VPLST000.XPL and shows the title that plays SOURCE (\"Read XPL\"): its\n"
     "tracks are logged with the labels that name demultiplexed files."},
    {"rebuild", "a copy of an EVO file with only the chosen streams (\"Rebuild\")",
     "usage: tarnwick-cli rebuild SOURCE [-o DIR] [--streams LIST] [--no-continue] [--full]\n"
     "                            [--no-count-frames] [--no-details] [--progress]",
     "Reads the file as \"read\" does, then writes a copy of it that keeps only the chosen\n"
     "streams, numbered anew (\"Rebuild\"): MOVIE.EVO gives MOVIE.rebuilt.EVO. A feature\n"
     "in two files goes into one copy, FEATURE_1_2_2.rebuilt.EVO (\"read\" and \"rebuild\"\n"
     "each mark the name with \"_2\", as in the window)."},
};

const char* const kProgramUsage =
    "usage: tarnwick-cli read|demux|rebuild SOURCE [options]\n"
    "       tarnwick-cli mkv SOURCE [-o FILE.mkv] [options]\n"
    "       tarnwick-cli xpl PLAYLIST [options]";

const char* const kProgramDescription =
    "Reads HD DVD EVO files (and DVD VOB files): their streams, the disc's playlist, the\n"
    "streams as files of their own, rebuilt EVO files. \"tarnwick-cli COMMAND --help\" says\n"
    "more of each command.";

const char* const kFooter =
    "Exit status: 0 done, 1 an error (the message on standard error), 2 a usage error,\n"
    "130 stopped by Ctrl-C, 143 by SIGTERM, 129 by SIGHUP. Progress goes to standard\n"
    "error: on a terminal as one line rewritten in place, elsewhere only with --progress.";

// Linear search; nullptr for any other name, including the top-level app's own name, which is how
// HelpFormatter tells the program's help from a command's.
const CommandText* commandText(const std::string& name) {
    for (const CommandText& text : kCommandTexts) {
        if (name == text.name) {
            return &text;
        }
    }
    return nullptr;
}

// Help that begins with the usage lines, as the program's own errors show
// them, and names each option's value by its meaning (DIR, LIST, N).
class HelpFormatter : public CLI::Formatter {
  public:
    // When CLI11 asks for a subcommand's help inside another's, its expanded form is kept.
    // Otherwise the table's usage and description replace CLI11's header, chosen by the app's name
    // (the program's texts when the name is no command), followed by positionals, option groups,
    // subcommands and the footer.
    std::string make_help(const CLI::App* app, std::string /*name*/,
                          CLI::AppFormatMode mode) const override {
        if (mode == CLI::AppFormatMode::Sub) {
            return make_expanded(app);
        }
        std::ostringstream out;
        if (const CommandText* text = commandText(app->get_name())) {
            out << text->usage << "\n" << text->description << "\n";
        } else {
            out << kProgramUsage << "\n" << kProgramDescription << "\n";
        }
        out << make_positionals(app) << make_groups(app, mode) << make_subcommands(app, mode)
            << "\n"
            << make_footer(app);
        return out.str();
    }
    // Shows only the option_text set on each option as its value name (DIR, LIST, N) in place of
    // CLI11's type and default; an option given no text, such as each flag here, shows nothing
    // after its name.
    std::string make_option_opts(const CLI::Option* option) const override {
        const std::string& text = option->get_option_text();
        return text.empty() ? std::string() : " " + text;
    }
};

// getline drops the empty field after a trailing comma, so one is added back: "mpv,mpa," gives
// three parts, the last empty, while ",," gives two from getline plus the added one. An empty text
// gives no parts at all.
std::vector<std::string> splitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, ',')) {
        parts.push_back(part);
    }
    if (!text.empty() && text.back() == ',') {
        parts.emplace_back();
    }
    return parts;
}

// The texts of the options whose values are checked after the parse.
struct RawValues {
    std::string streams;
    std::string extensions;
    std::string subtitles;
    std::string playlist;
    std::string json;
    // Shared by demux and rebuild; mkv binds its -o to outputFile instead, and takeRawValues picks
    // by command.
    std::string outputFolder;
    std::string outputFile;
    // Stays 0 unless --title appears; the validator admits only values from 1 up.
    int title = 0;
    bool jsonToOutput = false;  // "read --json"
};

// The command line as CLI11 reads it: one subcommand per command.
class Grammar {
  public:
    // Builds the whole grammar at once, binding options by reference into parsed and raw, which
    // must outlive the parse. Exactly one subcommand is required, so arguments that name no
    // command fail in the parse.
    Grammar(Arguments& parsed, RawValues& raw) : parsed_(parsed), raw_(raw) {
        app_.formatter(std::make_shared<HelpFormatter>());
        app_.require_subcommand(1);
        app_.footer(kFooter);
        addRead();
        addDemux();
        addMkv();
        addXpl();
        addRebuild();
    }

    CLI::App& app() { return app_; }
    // operator[] inserts a null entry when the command lacks the option (mkv has no --ext), and
    // given() reads that null as not given.
    CLI::Option* option(const std::string& command, const std::string& name) {
        return options_[command + " " + name];
    }

  private:
    CLI::App* command(const std::string& name) {
        // commandText must know the name: its summary is dereferenced unchecked.
        CLI::App* sub = app_.add_subcommand(name, commandText(name)->summary);
        sub->footer(kFooter);
        return sub;
    }

    // Keys look like "demux --json", because read's --json flag and demux's --json FILE are
    // different options sharing one name.
    void keep(CLI::App* sub, const std::string& name, CLI::Option* option) {
        options_[sub->get_name() + " " + name] = option;
    }

    void addSource(CLI::App* sub) {
        // Required positional: a command line without SOURCE fails inside CLI11's parse, and
        // parseArguments turns that message into a UsageError.
        sub->add_option("SOURCE", parsed_.source, "the EVO or VOB file to read")
            ->required()
            ->option_text(" ");
    }

    // These flags need no later check, so they write straight into Arguments.
    void addReadOptions(CLI::App* sub) {
        sub->add_flag("--no-continue", parsed_.noContinue,
                      "do not go on into FEATURE_2.EVO after FEATURE_1.EVO");
        sub->add_flag("--full", parsed_.full, "read the whole file, not only its first ~300 MB");
        sub->add_flag("--no-count-frames", parsed_.noCountFrames, "do not count the video frames");
        sub->add_flag("--no-details", parsed_.noDetails,
                      "no first time stamps and stream details in the log");
    }

    void addProgress(CLI::App* sub) {
        sub->add_flag("--progress", parsed_.progress,
                      "show progress on standard error also when it is no\nterminal");
    }

    void addTitleOptions(CLI::App* sub) {
        CLI::Option* playlist =
            sub->add_option("--playlist", raw_.playlist,
                            "the disc's VPLST000.XPL: read the whole title whose clips\n"
                            "play SOURCE, with the playlist's labels and languages")
                ->option_text("PLAYLIST");
        keep(sub, "--playlist", playlist);
        // needs() makes --title without --playlist a parse error.
        CLI::Option* title =
            sub->add_option("--title", raw_.title, "take the playlist's title N instead")
                ->option_text("N")
                ->check(CLI::Validator(
                    [](std::string& value) -> std::string {
                        // Up to six digits only, so stoi can neither throw nor overflow: "0" and
                        // "000" fail as below 1, "-1", "+2" and "1e3" fail as not all digits,
                        // "1234567" as too long.
                        const bool digits =
                            !value.empty() && value.size() <= 6 &&
                            std::all_of(value.begin(), value.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
                        if (!digits || std::stoi(value) < 1) {
                            return "a title number is a whole number from 1 on: '" + value + "'";
                        }
                        return {};
                    },
                    "N"))
                ->needs(playlist);
        keep(sub, "--title", title);
    }

    void addOutputFolder(CLI::App* sub) {
        keep(sub, "-o",
             sub->add_option("-o,--output", raw_.outputFolder,
                             "output folder, created when missing (default: the\ncurrent folder)")
                 ->option_text("DIR"));
    }

    void addStreams(CLI::App* sub, const char* what) {
        keep(sub, "--streams",
             sub->add_option("--streams", raw_.streams, what)->option_text("LIST"));
    }

    void addRead() {
        CLI::App* sub = command("read");
        addSource(sub);
        addTitleOptions(sub);
        // A flag here, unlike demux and mkv: it sets jsonToOutput, which takeRawValues turns into
        // kStandardOutput.
        keep(sub, "--json",
             sub->add_flag("--json", raw_.jsonToOutput,
                           "write the JSON report to standard output; the message\n"
                           "log then goes to standard error"));
        addReadOptions(sub);
        addProgress(sub);
    }

    void addDemux() {
        CLI::App* sub = command("demux");
        addSource(sub);
        addOutputFolder(sub);
        addStreams(sub, "only these streams, e.g. v0,a00,a03,s02 (default:\nevery stream)");
        addTitleOptions(sub);
        keep(sub, "--json",
             sub->add_option("--json", raw_.json,
                             "write the JSON report into FILE after the demux (\"-\":\n"
                             "standard output; the message log then goes to standard\n"
                             "error)")
                 ->option_text("FILE"));
        addReadOptions(sub);
        // The text is checked only after the parse: either the single word codec or three
        // comma-separated extensions.
        keep(sub, "--ext",
             sub->add_option("--ext", raw_.extensions,
                             "output extensions, at most 5 characters each\n(default: mpv,mpa,sup);"
                             " \"codec\": files for a muxer,\neach with its codec's extension, "
                             "LPCM as WAV,\nsubpictures as PGS")
                 ->option_text("VIDEO,AUDIO,SUB|codec"));
        keep(sub, "--subtitles",
             sub->add_option("--subtitles", raw_.subtitles,
                             "how subpictures are written: raw (the disc's units,\n"
                             "the default) or pgs (PGS subtitles, .sup)")
                 ->option_text("raw|pgs"));
        sub->add_flag("--mkvmerge", parsed_.mkvmergeJob,
                      "also write PREFIX.mkvmerge.json (and the chapters),\na mkvmerge option "
                      "file that makes one MKV of the\nfiles");
        addProgress(sub);
    }

    void addMkv() {
        CLI::App* sub = command("mkv");
        addSource(sub);
        // Kept under the same "-o" key as the other commands, but bound to outputFile, which
        // takeRawValues reads only for mkv.
        keep(sub, "-o",
             sub->add_option("-o,--output", raw_.outputFile,
                             "the Matroska file to write, its folder created when\nmissing "
                             "(default: the source's name with .mkv)")
                 ->option_text("FILE"));
        addStreams(sub, "only these streams, e.g. v0,a00,a03,s02 (default:\nevery stream)");
        addTitleOptions(sub);
        keep(sub, "--json",
             sub->add_option("--json", raw_.json,
                             "write the JSON report into FILE afterwards (\"-\":\n"
                             "standard output; the message log then goes to standard\n"
                             "error)")
                 ->option_text("FILE"));
        addReadOptions(sub);
        addProgress(sub);
    }

    void addXpl() {
        CLI::App* sub = command("xpl");
        // Not kept in options_, so takeRawValues copies it by command name rather than through
        // given().
        sub->add_option("PLAYLIST", raw_.playlist, "the playlist to read (VPLST000.XPL)")
            ->required()
            ->option_text(" ");
        // Writes into source, the field the other commands fill from SOURCE.
        sub->add_option("--evo", parsed_.source,
                        "the EVO file whose title is looked for (by its name)")
            ->option_text("SOURCE");
        sub->add_flag("--tags", parsed_.showTags,
                      "print the playlist's tags, one per line (only the\n"
                      "title's when it was found)");
        sub->add_flag("--tree", parsed_.showTree,
                      "print the title's information, tracks and "
                      "chapters");
        addProgress(sub);
    }

    void addRebuild() {
        CLI::App* sub = command("rebuild");
        addSource(sub);
        addOutputFolder(sub);
        addStreams(sub, "only these streams, e.g. v0,a00,a03,s02 (default:\nevery stream found)");
        addReadOptions(sub);
        addProgress(sub);
    }

    Arguments& parsed_;
    RawValues& raw_;
    // Its name, tarnwick-cli, names no command, so HelpFormatter gives it the program's usage and
    // description.
    CLI::App app_{"", "tarnwick-cli"};
    std::map<std::string, CLI::Option*> options_;
};

// count() is the number of times the option appeared; an absent option counts 0 although its bound
// variable holds a default, so raw values are read only when this returns true.
bool given(Grammar& grammar, const std::string& command, const std::string& name) {
    CLI::Option* option = grammar.option(command, name);
    return option != nullptr && option->count() > 0;
}

// Every comma part must name a box; the first that does not throws, quoting it. Duplicates such as
// "a00,a00" are kept as given.
std::vector<BoxName> parseStreamList(const std::string& text) {
    std::vector<BoxName> boxes;
    for (const std::string& name : splitCommas(text)) {
        const auto box = parseBoxName(name);
        if (!box) {
            throw UsageError{"'" + name + "' names no stream box (v0, v1, a00-a15, s00-s15)"};
        }
        boxes.push_back(*box);
    }
    return boxes;
}

// Exactly three parts, in video, audio, subpicture order; only their length is checked, so an
// empty part passes, as in "mpv,,sup".
std::vector<std::string> parseExtensions(const std::string& text) {
    auto extensions = splitCommas(text);
    if (extensions.size() != 3) {
        throw UsageError{"--ext takes three extensions: VIDEO,AUDIO,SUB"};
    }
    for (const auto& extension : extensions) {
        if (extension.size() > 5) {
            throw UsageError{"an extension has at most 5 characters: '" + extension + "'"};
        }
    }
    return extensions;
}

// The values that CLI11 leaves as text become the checked forms.
void takeRawValues(Grammar& grammar, const RawValues& raw, Arguments& parsed) {
    // xpl's required PLAYLIST is not in options_, so it is copied by command; for the other
    // commands only a --playlist that appeared is copied, and rebuild has none.
    const std::string& command = parsed.command;
    if (command == "xpl" || given(grammar, command, "--playlist")) {
        parsed.playlist = raw.playlist;
    }
    if (given(grammar, command, "--title")) {
        parsed.title = raw.title;
    }
    // All three commands with -o keep it under one key; mkv's value is a file, and demux's and
    // rebuild's a folder.
    if (given(grammar, command, "-o")) {
        if (command == "mkv") {
            parsed.outputFile = raw.outputFile;
        } else {
            parsed.outputFolder = raw.outputFolder;
        }
    }
    if (given(grammar, command, "--streams")) {
        parsed.streams = parseStreamList(raw.streams);
    }
    if (given(grammar, command, "--ext")) {
        // codec is a mode, not a list: it sets filesForMuxing and leaves extensions unset, while
        // any other single word fails in parseExtensions as not three parts.
        if (raw.extensions == "codec") {
            parsed.filesForMuxing = true;
        } else {
            parsed.extensions = parseExtensions(raw.extensions);
        }
    }
    if (given(grammar, command, "--subtitles")) {
        // Only the two exact words are accepted; raw gives false, the same as leaving the option
        // out.
        if (raw.subtitles != "raw" && raw.subtitles != "pgs") {
            throw UsageError{"--subtitles takes raw or pgs: '" + raw.subtitles + "'"};
        }
        parsed.subtitlesAsPgs = raw.subtitles == "pgs";
    }
    if (given(grammar, command, "--json")) {
        // Only one form exists per command, so exactly one of the two raw values is meaningful;
        // "demux --json -" also yields kStandardOutput's text.
        parsed.json = raw.jsonToOutput ? std::string(kStandardOutput) : raw.json;
    }
}

// Checked only as the first argument; after a command, CLI11's own --help or -h raises CallForHelp
// instead.
bool isHelp(const std::string& arg) {
    return arg == "--help" || arg == "-h" || arg == "help";
}

}  // namespace

// Lowercase letters only; an uppercase family letter gives none, and so does any other letter.
std::optional<StreamKind> boxKind(char family) {
    switch (family) {
        case 'v':
            return StreamKind::Video;
        case 'a':
            return StreamKind::Audio;
        case 's':
            return StreamKind::Subpicture;
        default:
            return std::nullopt;
    }
}

// A family letter then one or two digits, so "a3" and "a03" both give audio 3 while "a003" is too
// long. Digits are checked before stoi, so the conversion cannot throw.
std::optional<BoxName> parseBoxName(const std::string& text) {
    if (text.size() < 2 || text.size() > 3) {
        return std::nullopt;
    }
    BoxName box;
    box.family = text[0];
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            return std::nullopt;
        }
    }
    box.slot = std::stoi(text.substr(1));
    // Only the boxes whose streams a Demux writes can be named.
    const std::optional<StreamKind> kind = boxKind(box.family);
    // Which slots exist for each kind is decided by kOutputSlots; a letter other than v, a or s
    // fails first.
    if (!kind || !kOutputSlots.holds(*kind, box.slot)) {
        return std::nullopt;
    }
    return box;
}

// Help and unknown commands are handled before CLI11: no arguments or an unknown first word throws
// UsageError, and --help, -h or help as the first word returns help with an empty command, which
// usageText answers with the program's help.
Arguments parseArguments(const std::vector<std::string>& args) {
    Arguments parsed;
    if (args.empty()) {
        throw UsageError{"no command given"};
    }
    if (isHelp(args[0])) {
        parsed.help = true;
        return parsed;
    }
    if (commandText(args[0]) == nullptr) {
        throw UsageError{"unknown command '" + args[0] + "'"};
    }
    RawValues raw;
    Grammar grammar(parsed, raw);
    // CLI11 takes the arguments from the back of the list.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        grammar.app().parse(reversed);
    } catch (const CLI::CallForHelp&) {
        parsed.help = true;
        parsed.command = args[0];
        return parsed;
    } catch (const CLI::ParseError& error) {
        // Missing SOURCE, an unknown option, a bad title or --title without --playlist all arrive
        // here and become a UsageError carrying CLI11's message.
        throw UsageError{error.what()};
    }
    // Set before takeRawValues, which uses it to build the option keys.
    parsed.command = args[0];
    takeRawValues(grammar, raw, parsed);
    return parsed;
}

// Builds a throwaway Grammar only so that CLI11 renders its help through HelpFormatter; the values
// it binds are never read.
std::string usageText(const std::string& command) {
    Arguments parsed;
    RawValues raw;
    Grammar grammar(parsed, raw);
    if (commandText(command) != nullptr) {
        // Each name in the table is added as a subcommand, so get_subcommand finds it.
        return grammar.app().get_subcommand(command)->help();
    }
    return grammar.app().help();
}

// Needs no Grammar, since the lines come from the table: for demux, its usage lines followed by
// the line pointing to "tarnwick-cli demux --help".
std::string usageReminder(const std::string& command) {
    if (const CommandText* text = commandText(command)) {
        return std::string(text->usage) + "\n\"tarnwick-cli " + command + " --help\" says more.\n";
    }
    return std::string(kProgramUsage) + "\n\"tarnwick-cli --help\" says more.\n";
}

}  // namespace tarnwick::cli
