// What the Win32 file layer adds to the file tests of every platform: files
// held without sharing, the names that Windows refuses, devices and pipes,
// and sizes past 4 GiB.
#include <windows.h>
// After windows.h, which it needs.
#include <winioctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/file_io.h"
#include "base/host.h"
#include "base/wide_text.h"
#include "commands/read_evo.h"
#include "sample/command.h"
#include "sample/evo_builder.h"
#include "tests/support/disc_fixture.h"
#include "tests/support/system_reasons.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const CommandError& error) {
        return error.what();
    }
    return "no error";
}

// Opens a file as another program would, sharing it with every other reader
// and writer: true when the system lets it.
bool otherProgramCanOpen(const std::string& path) {
    HANDLE handle = ::CreateFileW(wideFromUtf8(path)->c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        return false;
    }
    ::CloseHandle(handle);
    return true;
}

TEST(FileIoWin32, AnOpenSourceIsSharedWithNoOne) {
    sample::TempDir dir("tarnwick_win32");
    const std::string source = dir.file("FEATURE_1.EVO");
    sample::writeFile(source, sample::counting(100));
    {
        InputFile first(source);
        EXPECT_EQ(errorOf([&] { InputFile second(source); }),
                  "Cannot open file \"" + source + "\". " + test::fileInUseReason());
        EXPECT_EQ(errorOf([&] { OutputFile output(source); }),
                  "Cannot create file \"" + source + "\". " + test::fileInUseReason());
        EXPECT_FALSE(otherProgramCanOpen(source));
        std::uint8_t byte = 0;
        EXPECT_EQ(first.read(&byte, 1), 1) << "the holder still reads";
    }
    EXPECT_TRUE(otherProgramCanOpen(source)) << "released with the object";
    EXPECT_EQ(sample::readFile(source), sample::counting(100))
        << "the refused create emptied nothing";
    {
        OutputFile output(dir.file("out.mpv"));
        EXPECT_FALSE(otherProgramCanOpen(dir.file("out.mpv"))) << "an output is held too";
    }
}

TEST(FileIoWin32, NamesThatWindowsRefusesAreNotCreated) {
    sample::TempDir dir("tarnwick_win32");
    // Windows would write a stream of another file, a device, or a name
    // without its trailing dots and blanks.
    const char* refused[] = {
        "FEATURE_1.DD+.stream.00.en:fr.mpa",
        "FEATURE_1.DD+.stream.00.what?.mpa",
        "FEATURE_1.a*b.mpa",
        "FEATURE_1.a|b.mpa",
        "FEATURE_1.a<b>.mpa",
        "FEATURE_1.\"quoted\".mpa",
        "FEATURE_1.tab\t.mpa",
        "NUL",
        "nul.mpa",
        "CON.VC-1.stream.0.mpv",
        "Aux .mpa",
        "PRN",
        "COM1.mpa",
        "lpt9.sup",
        "COM\xC2\xB9.mpa",
        "CONIN$",
        "FEATURE_1.VC-1.stream.0.",
        "FEATURE_1.VC-1.stream.0. ",
    };
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        EXPECT_EQ(errorOf([&] { OutputFile output(path); }),
                  "Cannot create file \"" + path + "\". " + test::invalidNameReason());
        EXPECT_EQ(lookAtOutput(path).refusal, "") << "left for the create to say";
    }
    EXPECT_EQ(sample::filesIn(dir.path()), std::vector<std::string>{})
        << "no stream, no file under another name";

    // Names near the device names are plain names.
    const std::vector<std::string> fine = {"COM10.mpa",     "CONSOLE.mpa", "NULL.mpa",
                                           "FEATURE_1.NUL", "LPT.mpa",     "x.COM1"};
    for (const std::string& name : fine) {
        SCOPED_TRACE(name);
        EXPECT_NO_THROW(OutputFile output(dir.file(name)));
    }
    std::vector<std::string> sorted = fine;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sample::filesIn(dir.path()), sorted);
}

// A named pipe of this process, with one instance that nobody connected to.
class NamedPipe {
  public:
    explicit NamedPipe(const std::string& name)
        : path_("\\\\.\\pipe\\" + name + std::to_string(::GetCurrentProcessId())),
          handle_(::CreateNamedPipeW(wideFromUtf8(path_)->c_str(), PIPE_ACCESS_DUPLEX,
                                     PIPE_TYPE_BYTE | PIPE_WAIT, 4, 4096, 4096, 0, nullptr)) {}
    ~NamedPipe() { ::CloseHandle(handle_); }
    bool made() const { return handle_ != INVALID_HANDLE_VALUE; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    HANDLE handle_;
};

TEST(FileIoWin32, OnlyRegularFilesAreReadOrWritten) {
    sample::TempDir dir("tarnwick_win32");
    fs::create_directory(dir.path() / "folder.EVO");
    struct Case {
        const char* what;
        std::string name;
        std::string reason;
    };
    const Case cases[] = {
        {"a device", "NUL", "It is a device, not a regular file."},
        {"a folder", dir.file("folder.EVO"), test::folderReason()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorOf([&] { InputFile file(c.name); }),
                  "Cannot open file \"" + c.name + "\". " + c.reason);
        EXPECT_FALSE(regularFileExists(c.name));
    }
    // The device's name is refused as a name, the folder as what it is.
    EXPECT_EQ(errorOf([&] { OutputFile file(dir.file("folder.EVO")); }),
              "Cannot create file \"" + dir.file("folder.EVO") + "\". " + test::folderReason());
    EXPECT_EQ(lookAtOutput(dir.file("folder.EVO")).refusal, test::folderReason());
    // A pipe waiting for its first reader or writer, once as source and once
    // as output: taken at once and let go.
    const std::string pipeRefused = "\". It is a pipe, not a regular file.";
    {
        const NamedPipe pipe("tarnwick_source_");
        ASSERT_TRUE(pipe.made());
        EXPECT_EQ(errorOf([&] { InputFile file(pipe.path()); }),
                  "Cannot open file \"" + pipe.path() + pipeRefused);
    }
    {
        const NamedPipe pipe("tarnwick_output_");
        ASSERT_TRUE(pipe.made());
        EXPECT_EQ(errorOf([&] { OutputFile file(pipe.path()); }),
                  "Cannot create file \"" + pipe.path() + pipeRefused);
    }
}

// Makes `path` a sparse file of `size` bytes that holds `parts` at their
// offsets and nothing (no disk blocks) elsewhere.
void writeSparse(const std::string& path, std::int64_t size,
                 const std::vector<std::pair<std::int64_t, sample::Bytes>>& parts) {
    HANDLE handle = ::CreateFileW(wideFromUtf8(path)->c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DWORD returned = 0;
    ASSERT_TRUE(
        ::DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr));
    LARGE_INTEGER end{};
    end.QuadPart = size;
    ASSERT_TRUE(::SetFilePointerEx(handle, end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(::SetEndOfFile(handle));
    for (const auto& [offset, bytes] : parts) {
        LARGE_INTEGER at{};
        at.QuadPart = offset;
        DWORD written = 0;
        ASSERT_TRUE(::SetFilePointerEx(handle, at, nullptr, FILE_BEGIN));
        ASSERT_TRUE(
            ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        ASSERT_EQ(written, bytes.size());
    }
    ::CloseHandle(handle);
}

TEST(FileIoWin32, AFileBeyondFourGibibytesIsReadToItsEnd) {
    test::DiscFixture disc;
    constexpr std::int64_t kMiB = 1 << 20;
    constexpr std::int64_t kSize = 4352 * kMiB;  // 4 GiB and 256 MiB
    constexpr std::int64_t kLate = 4160 * kMiB;  // where the second stream starts
    sample::EvoMuxer early;
    early.addUnit({0xE0, {}, {}}, sample::counting(5000), 90000);
    early.addUnit({0xBD, 0xC0, {}}, sample::counting(1000), 90000);
    sample::EvoMuxer late;
    late.addUnit({0xBD, 0xC1, {}}, sample::counting(1000), 900000);
    const std::string source = disc.videoFolder() + "\\BIG.EVO";
    writeSparse(source, kSize, {{0, early.bytes()}, {kLate, late.bytes()}});

    {
        InputFile file(source);
        EXPECT_EQ(file.size(), kSize);
    }
    disc.choose(source);
    disc.state.options.cbFastCheck = false;
    disc.state.options.cbDetails = false;
    readEvoCommand(disc.state, disc.host);
    const auto& lines = disc.host.lines;
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "File size: 4352 Mbytes.");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "DD+ audio stream 1 found!"), lines.end())
        << "the stream past 4 GiB was read where it lies";
    std::vector<std::string> progress;
    for (const auto& status : disc.host.status) {
        if (status.panel == 1 && !status.text.empty()) {
            progress.push_back(status.text.substr(0, status.text.find(' ')));
        }
    }
    // One step each 4 MiB, past 4 GiB too.
    ASSERT_EQ(progress.size(), 4352u / 4);
    EXPECT_EQ(progress[1023], "4096/4352");
    EXPECT_EQ(progress[1024], "4100/4352");
    EXPECT_EQ(progress.back(), "4352/4352");
}

}  // namespace
}  // namespace tarnwick
