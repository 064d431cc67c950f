/*
 * Exercises InputFile, OutputFile and the helpers fileIdentity, lookAtOutput and regularFileExists
 * on real files in a temporary folder. The tests cover errors that name the file and the reason,
 * exclusive holding, buffered writes, and writeAt over earlier bytes. They also cover truncation,
 * refusal of pipes, sockets, devices and folders, links replaced rather than followed, identities
 * through links, guarded files, and passes over files that change size. The fixture makes a fresh
 * folder before each test and removes it after.
 */
#include "base/file_io.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <stdexcept>
#include <string>

#include "base/errors.h"
#include "sample/evo_builder.h"
#include "tests/support/symbolic_link.h"
#include "tests/support/system_reasons.h"
#ifndef _WIN32
#include "tests/support/file_size_limit.h"
#endif

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

class FileIo : public testing::Test {
  protected:
    void SetUp() override {
        // The random seed and the test name keep folders apart. remove_all first clears anything
        // left by an earlier run that stopped before TearDown.
        dir = fs::temp_directory_path() /
              ("tarnwick_file_io_" +
               std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return (dir / name).string(); }

    fs::path dir;
};

TEST_F(FileIo, MissingSourceGivesTheOpenErrorWithNameAndReason) {
    const std::string missing = path("FEATURE_9.EVO");
    try {
        InputFile file(missing);
        FAIL() << "opened a missing file";
    } catch (const CommandError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open file \"" + missing + "\". " + test::noSuchFileReason());
    }
    // The failed open must not create the file it asked for.
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(FileIo, ReadsInBlocksAndTracksPositionAndSize) {
    const sample::Bytes data = sample::counting(1000);
    sample::writeFile(path("a.evo"), data);
    InputFile file(path("a.evo"));
    EXPECT_EQ(file.size(), 1000);
    std::uint8_t buffer[600];
    EXPECT_EQ(file.read(buffer, 600), 600);
    EXPECT_EQ(file.position(), 600);
    EXPECT_EQ(buffer[599], data[599]);
    // Only 400 of the 1000 bytes remain, so this read is short. The next read returns 0 at the end
    // rather than throwing.
    EXPECT_EQ(file.read(buffer, 600), 400);
    EXPECT_EQ(buffer[0], data[600]);
    EXPECT_EQ(file.read(buffer, 600), 0);
    EXPECT_EQ(file.position(), 1000);
}

TEST_F(FileIo, AnOpenFileIsHeldExclusively) {
    sample::writeFile(path("a.evo"), sample::counting(10));
    {
        InputFile first(path("a.evo"));
        // While first holds the file, a second InputFile is refused, and so is an OutputFile on
        // the same name.
        EXPECT_THROW(InputFile second(path("a.evo")), CommandError);
        try {
            OutputFile writer(path("a.evo"));
            FAIL() << "created a file that is open";
        } catch (const CommandError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Cannot create file \"" + path("a.evo") + "\". " + test::fileInUseReason());
        }
    }
    // This is read after first is destroyed. The refused create must have left all ten bytes.
    EXPECT_EQ(sample::readFile(path("a.evo")), sample::counting(10))
        << "a failed create must not empty the file that holds it";
}

TEST_F(FileIo, AFolderIsNotAFile) {
    EXPECT_THROW(InputFile folder(dir.string()), CommandError);
}

TEST_F(FileIo, OutputIsBufferedButComplete) {
    const std::string name = path("out.mpa");
    {
        OutputFile out(name);
        for (int i = 0; i < 5000; ++i) {
            // These checks assume counting(n, s) gives s+k mod 256 at offset k. That yields 5000
            // chunks of 333 bytes, with chunk i starting at value i, and then one 3 MiB write.
            const sample::Bytes chunk = sample::counting(333, static_cast<std::uint8_t>(i));
            out.write(chunk.data(), chunk.size());
        }
        const sample::Bytes big = sample::counting(3 << 20);
        out.write(big.data(), big.size());
        out.close();
    }
    const sample::Bytes written = sample::readFile(name);
    // 5000 × 333 = 1,665,000 chunk bytes, plus 3 × 2^20 = 3,145,728.
    ASSERT_EQ(written.size(), 5000u * 333 + (3u << 20));
    // Byte 332 is the last byte of chunk 0 (332 mod 256 = 76). Byte 333 starts chunk 1, which
    // counts from 1.
    EXPECT_EQ(written[332], static_cast<std::uint8_t>(332));
    EXPECT_EQ(written[333], 1);
    // This lies 1000 bytes into the big block: 1000 mod 256 = 232.
    EXPECT_EQ(written[5000u * 333 + 1000], static_cast<std::uint8_t>(1000));
}

// A header whose sizes are known only at the end is written over itself,
// while the bytes behind it are still in the buffer or already on disk.
TEST_F(FileIo, WritingOverEarlierBytesKeepsAppendingAfterThem) {
    const std::string name = path("out.wav");
    {
        OutputFile out(name);
        const sample::Bytes head(8, 0);
        out.write(head.data(), head.size());
        const sample::Bytes big = sample::counting(3 << 20);
        out.write(big.data(), big.size());
        const sample::Bytes tail = sample::counting(10, 0x80);
        out.write(tail.data(), tail.size());  // buffered
        // position() includes the 10 bytes still buffered: 8 + 3,145,728 + 10 = 3,145,746.
        EXPECT_EQ(out.position(), 8 + (3 << 20) + 10);
        const sample::Bytes header = {'R', 'I', 'F', 'F', 1, 2, 3, 4};
        // writeAt leaves position() unchanged, so position() - 1 below still names the last tail
        // byte.
        out.writeAt(0, header.data(), header.size());
        const std::uint8_t last = 0xEE;
        out.writeAt(out.position() - 1, &last, 1);
        // writeAt may only cover bytes already written. Starting at position() would extend the
        // file, so it throws.
        EXPECT_THROW(out.writeAt(out.position(), &last, 1), std::out_of_range);
        // An ordinary append still lands after the tail, making 11 tail bytes.
        out.write(&last, 1);
        out.close();
    }
    const sample::Bytes written = sample::readFile(name);
    ASSERT_EQ(written.size(), 8u + (3u << 20) + 11);
    EXPECT_EQ(sample::Bytes(written.begin(), written.begin() + 8),
              (sample::Bytes{'R', 'I', 'F', 'F', 1, 2, 3, 4}));
    EXPECT_EQ(written[8 + 1000], static_cast<std::uint8_t>(1000));
    // size-3 is the ninth tail byte, 0x80 + 8 = 0x88, which is untouched. size-2 is the tenth,
    // overwritten with 0xEE. size-1 is the appended byte.
    EXPECT_EQ(written[written.size() - 3], 0x88);
    EXPECT_EQ(written[written.size() - 2], 0xEE);
    EXPECT_EQ(written[written.size() - 1], 0xEE);
}

TEST_F(FileIo, ReplacingAnExistingFileTruncatesIt) {
    sample::writeFile(path("out.mpv"), sample::counting(100));
    {
        OutputFile out(path("out.mpv"));
        const std::uint8_t byte = 7;
        // There is no close() here. The check below expects the byte on disk, so destruction must
        // write out the buffer.
        out.write(&byte, 1);
    }
    EXPECT_EQ(sample::readFile(path("out.mpv")), sample::Bytes{7});
}

TEST_F(FileIo, CreateErrorsNameTheFile) {
    // The create does not make missing folders; it reports the missing-folder reason.
    const std::string inMissingFolder = path("no/such/folder/x.mpv");
    try {
        OutputFile out(inMissingFolder);
        FAIL();
    } catch (const CommandError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file \"" + inMissingFolder + "\". " + test::noSuchFolderReason());
    }
}

// Pipes, sockets, devices at a path and file size limits are POSIX's; the
// Windows twins of these tests are in file_io_win32_test.cpp.
#ifndef _WIN32
TEST_F(FileIo, AWritePastTheFileSizeLimitIsAStreamWriteError) {
    OutputFile out(path("out.mpv"));
    OutputFile direct(path("direct.mpv"));
    // Both outputs are created before the 1000-byte limit takes effect, so only their writes meet
    // it.
    const test::FileSizeLimit limit(1000);
    const sample::Bytes chunk = sample::counting(2000);
    out.write(chunk.data(), chunk.size());  // still in the buffer
    try {
        // The 2000 buffered bytes go out only at close, so the failure surfaces there as a bare
        // "Stream write error".
        out.close();
        FAIL() << "a failed write was not reported";
    } catch (const CommandError& error) {
        EXPECT_EQ(std::string(error.what()), "Stream write error");
    }
    const sample::Bytes big(2u << 20, 1);
    // Here the failure surfaces inside write itself, not at close.
    EXPECT_THROW(direct.write(big.data(), big.size()), CommandError);
}

// A name bound to a socket, removed with the object.
class SocketFile {
  public:
    // copy stops one byte short of sun_path, so the zero-filled address stays terminated and a
    // longer path is cut. bound_ is true only if both socket and bind succeed.
    explicit SocketFile(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        bound_ = fd_ >= 0 &&
                 ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~SocketFile() { ::close(fd_); }
    bool bound() const { return bound_; }

  private:
    int fd_;
    bool bound_ = false;
};

TEST_F(FileIo, OnlyRegularFilesAreReadOrWritten) {
    // The pipe is held open at both ends, so that even an open that waits
    // for the other end comes back here and the test fails instead of hanging.
    ASSERT_EQ(::mkfifo(path("pipe.EVO").c_str(), 0600), 0);
    const int pipeHeld = ::open(path("pipe.EVO").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(pipeHeld, 0);
    const SocketFile socket(path("socket.EVO"));
    ASSERT_TRUE(socket.bound());
    fs::create_directory(path("folder.EVO"));
    struct Case {
        const char* what;
        std::string name;
        std::string reason;
    };
    // Each kind is tried as a source, as an output, through lookAtOutput and through
    // regularFileExists. The folder's reason is the system's message, while the other three use
    // sentences of their own.
    const Case cases[] = {
        {"a pipe", path("pipe.EVO"), "It is a pipe (FIFO), not a regular file."},
        {"a socket", path("socket.EVO"), "It is a socket, not a regular file."},
        {"a device", "/dev/null", "It is a device, not a regular file."},
        {"a folder", path("folder.EVO"), "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            InputFile file(c.name);
            ADD_FAILURE() << "opened";
        } catch (const CommandError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Cannot open file \"" + c.name + "\". " + c.reason);
        }
        try {
            OutputFile file(c.name);
            ADD_FAILURE() << "created";
        } catch (const CommandError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Cannot create file \"" + c.name + "\". " + c.reason);
        }
        // lookAtOutput gives the same reason before any create is tried.
        EXPECT_EQ(lookAtOutput(c.name).refusal, c.reason);
        EXPECT_FALSE(regularFileExists(c.name));
    }
    ::close(pipeHeld);
    sample::writeFile(path("a.EVO"), sample::counting(10));
    fs::create_symlink(path("a.EVO"), path("link.EVO"));
    EXPECT_TRUE(regularFileExists(path("a.EVO")));
    // regularFileExists follows a symbolic link to its target.
    EXPECT_TRUE(regularFileExists(path("link.EVO"))) << "a link to a file leads to a file";
    EXPECT_FALSE(regularFileExists(path("none.EVO")));
}

// Windows keeps others from writing a file that is open for reading.
TEST_F(FileIo, APassReadsAFileThatChangesSizeAsIfItAskedTheSizeBeforeEachBlock) {
    struct Case {
        const char* what;
        std::int64_t readFirst;  // of 1000 bytes, before the file changes
        std::uintmax_t newSize;
        std::int64_t readInAll;
    };
    // For example, "grows before its end was read" leaves 1500 - 600 = 900 bytes, which is 9
    // blocks of 100. "shrinks below the position" leaves position at 600 with no blocks.
    const Case cases[] = {
        {"grows after its end was read", 1000, 1500, 1500},
        {"grows before its end was read", 600, 1500, 1500},
        {"shrinks to a size past the position", 600, 800, 800},
        {"shrinks to the position", 600, 600, 600},
        {"shrinks below the position", 600, 300, 600},
        {"is emptied", 600, 0, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const sample::Bytes data = sample::counting(1000);
        sample::writeFile(path("a.evo"), data);
        InputFile file(path("a.evo"));
        EXPECT_EQ(file.knownSize(), 1000);
        std::uint8_t buffer[1000];
        ASSERT_EQ(file.read(buffer, c.readFirst), c.readFirst);
        // The file's size changes under the open InputFile. The new size is taken only once the
        // position reaches the 1000 known at open.
        fs::resize_file(path("a.evo"), c.newSize);
        std::int64_t blocks = 0;
        while (file.hasMore()) {
            // The size known from the open holds until the position reaches it.
            EXPECT_EQ(file.knownSize(), file.position() < 1000 ? 1000 : c.newSize);
            // A block of zero bytes ends the pass even if hasMore said yes, so only blocks that
            // carried bytes are counted.
            if (readNextBlock(file, buffer, 100) == 0) {
                break;
            }
            ++blocks;
        }
        EXPECT_EQ(file.position(), c.readInAll);
        // Blocks are the bytes read after readFirst, divided by 100 and rounded up.
        EXPECT_EQ(blocks, (c.readInAll - c.readFirst + 99) / 100);
    }
}

TEST_F(FileIo, AFileThatReportsMoreThanItHoldsEndsThePassWithAnError) {
    // Attribute files report a size of a page and hold a few bytes.
    const std::string attribute = "/sys/devices/system/cpu/online";
    std::error_code error;
    // Any size other than 4096, or an error, means no such file is present, so the test is
    // skipped.
    if (fs::file_size(attribute, error) != 4096 || error) {
        GTEST_SKIP() << "no attribute file that reports more than it holds";
    }
    InputFile file(attribute);
    std::uint8_t buffer[8192];
    ASSERT_TRUE(file.hasMore());
    const std::int64_t got = readNextBlock(file, buffer, sizeof buffer);
    EXPECT_GT(got, 0);
    // The first block returns the few bytes the file really holds.
    EXPECT_LT(got, 4096);
    ASSERT_TRUE(file.hasMore()) << "the system still reports a page";
    try {
        // The next block finds nothing while the reported size still promises more, so it throws
        // instead of returning 0.
        readNextBlock(file, buffer, sizeof buffer);
        FAIL() << "no error";
    } catch (const CommandError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Read error in file \"" + attribute + "\". The file ended before its size");
    }
}

#endif  // _WIN32

TEST_F(FileIo, AnOutputNameThatIsALinkIsReplacedNotFollowed) {
    sample::writeFile(path("elsewhere.bin"), sample::counting(50));
    struct Case {
        const char* what;
        std::string target;
    };
    const Case cases[] = {
        {"a link to a file", path("elsewhere.bin")},
        {"a link to nothing", path("nothing.bin")},
#ifndef _WIN32
        {"a link to a device", "/dev/null"},
#endif
        {"a link to a folder", dir.string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = path("out.mpv");
        fs::remove(name);
        // Where symbolic links cannot be made, the test is skipped rather than failed.
        if (!test::makeSymbolicLink(c.target, name)) {
            GTEST_SKIP() << test::kNoSymbolicLinks;
        }
        // lookAtOutput sees the link itself and raises no refusal, even for a link to a device or
        // a folder.
        EXPECT_TRUE(lookAtOutput(name).isLink);
        EXPECT_EQ(lookAtOutput(name).refusal, "");
        {
            OutputFile out(name);
            const sample::Bytes bytes = {1, 2, 3};
            out.write(bytes.data(), bytes.size());
            out.close();
        }
        // The create replaced the link with a regular file rather than writing through it.
        EXPECT_FALSE(fs::is_symlink(name));
        EXPECT_EQ(sample::readFile(name), (sample::Bytes{1, 2, 3}));
    }
    // Every target is untouched: the file keeps its 50 bytes and the missing target was not
    // created.
    EXPECT_EQ(sample::readFile(path("elsewhere.bin")), sample::counting(50));
    EXPECT_FALSE(fs::exists(path("nothing.bin")));
}

TEST_F(FileIo, IdentitiesSeeThroughLinks) {
    sample::writeFile(path("a.EVO"), sample::counting(10));
    sample::writeFile(path("b.EVO"), sample::counting(10));
    fs::create_hard_link(path("a.EVO"), path("hard.EVO"));
    const auto a = fileIdentity(path("a.EVO"));
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(fileIdentity(path("hard.EVO")), a);
    // b.EVO has the same content but a different identity, while the hard link shares a.EVO's
    // identity.
    EXPECT_NE(fileIdentity(path("b.EVO")), a);
    EXPECT_EQ(fileIdentity(path("none.EVO")), std::nullopt);
    EXPECT_EQ(lookAtOutput(path("hard.EVO")).file, a);
    EXPECT_FALSE(lookAtOutput(path("hard.EVO")).isLink);
    EXPECT_EQ(lookAtOutput(path("none.EVO")).file, std::nullopt);
    if (!test::makeSymbolicLink(path("a.EVO"), path("soft.EVO"))) {
        GTEST_SKIP() << test::kNoSymbolicLinks;
    }
    EXPECT_EQ(fileIdentity(path("soft.EVO")), a);
    // An InputFile opened through the symbolic link reports its target's identity.
    EXPECT_EQ(InputFile(path("soft.EVO")).identity(), *a);
    EXPECT_EQ(lookAtOutput(path("soft.EVO")).file, a);
}

TEST_F(FileIo, AGuardedFileIsRefusedBeforeItIsEmptied) {
    sample::writeFile(path("a.EVO"), sample::counting(10));
    fs::create_hard_link(path("a.EVO"), path("out.mpv"));
    // out.mpv is a hard link to a.EVO, so its name differs but its identity matches the guard. The
    // create is refused with the guard's text before anything is truncated.
    const GuardedFile guarded[] = {{*fileIdentity(path("a.EVO")), "It is the source."}};
    try {
        OutputFile out(path("out.mpv"), guarded);
        FAIL() << "created";
    } catch (const CommandError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file \"" + path("out.mpv") + "\". It is the source.");
    }
    EXPECT_EQ(sample::readFile(path("a.EVO")), sample::counting(10));
    // A name whose identity is not guarded is created, and its identity matches what fileIdentity
    // reports for it.
    OutputFile other(path("other.mpv"), guarded);
    EXPECT_EQ(other.identity(), fileIdentity(path("other.mpv")));
}

}  // namespace
}  // namespace tarnwick
