// The program on a real X server with a window manager, driven by the
// keyboard alone as a person without a mouse would: choose the sample disc's
// feature with the browse button, run "Read EVO", copy the log out.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "sample/command.h"
#include "sample/sample_disc.h"
#include "tests/ui/x11_session.h"

namespace tarnwick::ui::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tarnwick::sample::shellQuote;

const std::string kCaption = "Tarnwick 0.616 (based on Veldrin's demux 0.6)";

// The lines of a text; a text that ends with a line break ends with an empty line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result(1);
    for (char c : text) {
        if (c == '\n') {
            result.emplace_back();
        } else {
            result.back() += c;
        }
    }
    return result;
}

// A golden log holds one line of the log per line of the file.
std::vector<std::string> golden(const std::string& name) {
    std::ifstream in(std::string(TARNWICK_SOURCE_DIR) + "/tests/golden/" + name);
    std::vector<std::string> result;
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// xdotool finds windows by a regular expression.
std::string regexQuote(const std::string& text) {
    std::string quoted;
    for (char c : text) {
        if (std::string_view(".^$*+?()[]{}|\\").find(c) != std::string_view::npos) {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted;
}

// The processor time a process has used so far, in clock ticks.
long cpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long user = 0;
    long system = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) {
            user = std::stol(field);
        } else if (index == 15) {
            system = std::stol(field);
            break;
        }
    }
    return user + system;
}

// A command runs on the window's one thread; it has ended once the program
// sits idle, waiting for input, for a second.
bool waitUntilIdle(pid_t pid, std::chrono::seconds timeout) {
    long last = -1;
    int quiet = 0;
    return waitFor(
        [&] {
            const long now = cpuTicks(pid);
            quiet = now == last ? quiet + 1 : 0;
            last = now;
            return quiet >= 10;
        },
        timeout);
}

class X11Keyboard : public testing::Test {
  protected:
    void key(const std::string& keys) { session.run("xdotool key --delay 120 " + keys); }
    // The id of the window whose title is exactly `title`, empty while none.
    std::string windowTitled(const std::string& title) {
        std::istringstream ids(
            session.run("xdotool search --name " + shellQuote(regexQuote(title))));
        for (std::string id; ids >> id;) {
            if (trimmed(session.run("xdotool getwindowname " + id)) == title) {
                return id;
            }
        }
        return {};
    }

    X11Session session;
    tarnwick::sample::TempDir dir{"tarnwick_x11"};
};

TEST_F(X11Keyboard, ReadEvoByKeyboardAloneAndCopyTheLog) {
    if (!session.usable()) {
        GTEST_SKIP() << session.skipReason();
    }
    const std::string managerError = session.startWindowManager();
    ASSERT_EQ(managerError, "");
    const sample::SampleDisc disc = sample::writeSampleDisc(dir.path() / "disc", 8);
    fs::create_directories(dir.path() / "config");
    fs::create_directories(dir.path() / "runtime");
    fs::permissions(dir.path() / "runtime", fs::perms::owner_all);

    // Under AddressSanitizer the X platform's own libraries trip its strict
    // string check (xkbcommon) and leak at exit; the program's code is
    // checked all the same.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string sanitizerOptions = std::string(sanitizer != nullptr ? sanitizer : "") +
                                         ":strict_string_checks=0:detect_leaks=0";
    ChildProcess program({std::string(TARNWICK_BINARY_DIR) + "/ui/tarnwick"},
                         {{"DISPLAY", session.display()},
                          {"QT_QPA_PLATFORM", "xcb"},
                          {"LC_ALL", "C.UTF-8"},
                          {"HOME", dir.path().string()},
                          {"XDG_CONFIG_HOME", (dir.path() / "config").string()},
                          {"XDG_RUNTIME_DIR", (dir.path() / "runtime").string()},
                          {"ASAN_OPTIONS", sanitizerOptions}});
    std::string window;
    ASSERT_TRUE(waitFor([&] { return !(window = windowTitled(kCaption)).empty(); }, 30s))
        << "the window appears with its caption alone";
    session.run("xdotool windowactivate --sync " + window);
    ASSERT_TRUE(waitUntilIdle(program.pid(), 30s));

    // From the source edit, which has the focus at start, past the log to
    // the browse button (the buttons between are off); Return presses it.
    key("Tab Tab Tab Tab Return");
    std::string dialog;
    ASSERT_TRUE(waitFor(
        [&] { return !(dialog = windowTitled("Choose the EVO file to demux")).empty(); }, 30s))
        << "the source dialog opens with its title alone";
    session.run("xdotool type --delay 30 " + shellQuote(disc.feature1.string()));
    // A completion list may take the first Return.
    ASSERT_TRUE(waitFor(
        [&] {
            key("Return");
            return windowTitled("Choose the EVO file to demux").empty();
        },
        30s));
    ASSERT_TRUE(waitUntilIdle(program.pid(), 30s));

    // From the browse button on to "Read EVO", now on, and Return.
    key("Tab Tab Tab Tab Return");
    ASSERT_TRUE(waitUntilIdle(program.pid(), 60s)) << "Read EVO ends";

    // The focus is back on "Read EVO"; on to the log, all of it to the clipboard.
    key("Tab Tab Tab Tab ctrl+a ctrl+c");
    std::string copied;
    ASSERT_TRUE(waitFor(
        [&] { return !(copied = session.run("xclip -o -selection clipboard")).empty(); }, 15s))
        << "nothing was copied";
    EXPECT_EQ(lines(copied), golden("read_evo_sample_disc.txt"));

    // The window manager closes the window; the program ends and keeps its settings.
    key("alt+F4");
    EXPECT_TRUE(program.waitForExit(30s));
    EXPECT_TRUE(fs::exists(dir.path() / "config" / "Marrowfen" / "Tarnwick.conf"));
}

}  // namespace
}  // namespace tarnwick::ui::test
