/*
 * Checks InputFile and OutputFile against real files in a temporary folder that SetUp creates
 * fresh for each test and TearDown removes, so no test sees another's files. Open and create
 * failures throw CommandError with the quoted path and the system's reason. Reads come in blocks
 * that track position and size. A file that is open can't be opened or created again. Writes are
 * buffered yet reach the disk whole, writeAt patches bytes already written, and a failing device
 * surfaces as "Stream write error".
 */
#include "engine/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/errors.h"
#include "tests/support/evo_builder.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

class FileIo : public testing::Test {
  protected:
    void SetUp() override {
        // The folder name joins gtest's random seed with the test's name, so each test in a run
        // gets its own folder; remove_all first clears anything an earlier crashed run left
        // behind.
        dir_ = fs::temp_directory_path() /
               ("tarnwick_file_io_" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Builds every path handed to the code under test, so expected error messages can be built
    // from the same string.
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

TEST_F(FileIo, MissingSourceGivesTheOpenErrorWithNameAndReason) {
    const std::string missing = path("FEATURE_9.EVO");
    try {
        InputFile file(missing);
        FAIL() << "opened a missing file";
    } catch (const CommandError& error) {
        // The message quotes the full path and then appends the system's text for the failed open.
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open file \"" + missing + "\". No such file or directory");
    }
    // Opening for reading must not create the file as a side effect.
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(FileIo, ReadsInBlocksAndTracksPositionAndSize) {
    // With 1000 bytes the three reads of 600 return 600, then the 400 that remain, then 0 at the
    // end; position stops at 1000.
    const test::Bytes data = test::counting(1000);
    test::writeFile(path("a.evo"), data);
    InputFile file(path("a.evo"));
    EXPECT_EQ(file.size(), 1000);
    std::uint8_t buffer[600];
    EXPECT_EQ(file.read(buffer, 600), 600);
    EXPECT_EQ(file.position(), 600);
    EXPECT_EQ(buffer[599], data[599]);
    // A short read copies the remaining bytes to the start of the buffer, so buffer[0] holds byte
    // 600.
    EXPECT_EQ(file.read(buffer, 600), 400);
    EXPECT_EQ(buffer[0], data[600]);
    EXPECT_EQ(file.read(buffer, 600), 0);
    EXPECT_EQ(file.position(), 1000);
}

TEST_F(FileIo, AnOpenFileIsHeldExclusively) {
    test::writeFile(path("a.evo"), test::counting(10));
    {
        InputFile first(path("a.evo"));
        // While first is open, a second reader is refused, and so is a writer, with its own "in
        // use" message.
        EXPECT_THROW(InputFile second(path("a.evo")), CommandError);
        try {
            OutputFile writer(path("a.evo"));
            FAIL() << "created a file that is open";
        } catch (const CommandError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Cannot create file \"" + path("a.evo") + "\". The file is in use.");
        }
    }
    // The ten bytes are unchanged, so the refusal happens before any truncation.
    EXPECT_EQ(test::readFile(path("a.evo")), test::counting(10))
        << "a failed create must not empty the file that holds it";
}

TEST_F(FileIo, AFolderIsNotAFile) {
    // A directory path throws rather than being read.
    EXPECT_THROW(InputFile folder(dir_.string()), CommandError);
}

TEST_F(FileIo, OutputIsBufferedButComplete) {
    const std::string name = path("out.mpa");
    {
        OutputFile out(name);
        // 5000 small writes of 333 bytes each gather in the buffer; each chunk counts up from i,
        // so byte 333 starts chunk 1 and holds 1.
        for (int i = 0; i < 5000; ++i) {
            const test::Bytes chunk = test::counting(333, static_cast<std::uint8_t>(i));
            out.write(chunk.data(), chunk.size());
        }
        // 3 << 20 is 3145728 bytes, written after the 1665000 bytes of chunks.
        const test::Bytes big = test::counting(3 << 20);
        out.write(big.data(), big.size());
        out.close();
    }
    const test::Bytes written = test::readFile(name);
    ASSERT_EQ(written.size(), 5000u * 333 + (3u << 20));
    EXPECT_EQ(written[332], static_cast<std::uint8_t>(332));
    EXPECT_EQ(written[333], 1);
    EXPECT_EQ(written[5000u * 333 + 1000], static_cast<std::uint8_t>(1000));
}

// A header whose sizes are known only at the end is written over itself,
// while the bytes behind it are still in the buffer or already on disk.
TEST_F(FileIo, WritingOverEarlierBytesKeepsAppendingAfterThem) {
    const std::string name = path("out.wav");
    {
        OutputFile out(name);
        const test::Bytes head(8, 0);
        out.write(head.data(), head.size());
        const test::Bytes big = test::counting(3 << 20);
        out.write(big.data(), big.size());
        const test::Bytes tail = test::counting(10, 0x80);
        out.write(tail.data(), tail.size());  // buffered
        // position counts everything written, buffered or not: 8 + 3145728 + 10 = 3145746.
        EXPECT_EQ(out.position(), 8 + (3 << 20) + 10);
        const test::Bytes header = {'R', 'I', 'F', 'F', 1, 2, 3, 4};
        out.writeAt(0, header.data(), header.size());
        const std::uint8_t last = 0xEE;
        // position() - 1 is the last byte of the buffered tail, which becomes 0xEE.
        out.writeAt(out.position() - 1, &last, 1);
        // Writing at position() itself is out of range, so writeAt can only replace bytes and
        // never extend the file.
        EXPECT_THROW(out.writeAt(out.position(), &last, 1), std::out_of_range);
        // A plain write still appends at the end and not after the patched bytes, giving 11 bytes
        // after the big block.
        out.write(&last, 1);
        out.close();
    }
    const test::Bytes written = test::readFile(name);
    ASSERT_EQ(written.size(), 8u + (3u << 20) + 11);
    EXPECT_EQ(test::Bytes(written.begin(), written.begin() + 8),
              (test::Bytes{'R', 'I', 'F', 'F', 1, 2, 3, 4}));
    EXPECT_EQ(written[8 + 1000], static_cast<std::uint8_t>(1000));
    // size()-3 is tail byte 8, 0x80 + 8 = 0x88; the two bytes after it are the patched byte and
    // the appended one.
    EXPECT_EQ(written[written.size() - 3], 0x88);
    EXPECT_EQ(written[written.size() - 2], 0xEE);
    EXPECT_EQ(written[written.size() - 1], 0xEE);
}

TEST_F(FileIo, ReplacingAnExistingFileTruncatesIt) {
    test::writeFile(path("out.mpv"), test::counting(100));
    {
        OutputFile out(path("out.mpv"));
        const std::uint8_t byte = 7;
        // The scope ends without close(), so the destructor must write the buffered byte; the old
        // 100 bytes are gone.
        out.write(&byte, 1);
    }
    EXPECT_EQ(test::readFile(path("out.mpv")), test::Bytes{7});
}

TEST_F(FileIo, CreateErrorsNameTheFile) {
    // Creating a file does not create missing folders; the message names the path and gives the
    // system's reason.
    const std::string inMissingFolder = path("no/such/folder/x.mpv");
    try {
        OutputFile out(inMissingFolder);
        FAIL();
    } catch (const CommandError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file \"" + inMissingFolder + "\". No such file or directory");
    }
}

TEST_F(FileIo, AFullDiskIsAStreamWriteError) {
    // /dev/full accepts opens but fails every write for lack of space.
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full here";
    }
    OutputFile out("/dev/full");
    const test::Bytes chunk = test::counting(1000);
    // The 1000 bytes are only buffered, so the failure first shows at close() as a generic stream
    // error.
    out.write(chunk.data(), chunk.size());  // still in the buffer
    try {
        out.close();
        FAIL() << "a failed write was not reported";
    } catch (const CommandError& error) {
        EXPECT_EQ(std::string(error.what()), "Stream write error");
    }
    OutputFile direct("/dev/full");
    const test::Bytes big(2u << 20, 1);
    // A 2 MiB write throws from write() itself, without waiting for close().
    EXPECT_THROW(direct.write(big.data(), big.size()), CommandError);
}

}  // namespace
}  // namespace tarnwick
