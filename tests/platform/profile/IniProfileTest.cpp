// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/profile/IniProfile.h"
#include "tests/platform/profile/AsUnprivilegedUser.h"
#include "tests/platform/profile/TempFiles.h"
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Profile lives for the whole test, so later calls can show whether one ReadString notices what
// earlier calls or other writers did to the file; Path lies inside the temporary folder.
class IniProfileTest : public TTempFolderTest {
protected:
    std::optional<std::string> Read(const std::string& section, const std::string& key)
    {
        return Profile.ReadString(Path, section, key);
    }

    // Sets the file's modification time apart from whatever it was.
    void ShiftModificationTime() const
    {
        // Moving the time back 10 seconds makes it differ even where the rewrite landed within the
        // file system's timestamp granularity.
        fs::last_write_time(Path, fs::last_write_time(Path) - std::chrono::seconds(10));
    }

    TIniProfile Profile;
    std::string Path = PathOf("korvan.ini");
};

TEST_F(IniProfileTest, MissingFileReadsAsMissingUntilTheFirstWriteCreatesIt)
{
    // Reading a missing file must not create it; the first write then makes a new file that holds
    // only the new section, with LF endings.
    EXPECT_EQ(Read("General", "Mode"), std::nullopt);
    EXPECT_FALSE(fs::exists(Path));
    ASSERT_EQ(Profile.WriteString(Path, "General", "Mode", "View"), TIniWriteResult::Written);
    EXPECT_EQ(ReadBytes(Path), "[General]\nMode=View\n");
    EXPECT_EQ(Read("General", "Mode"), "View");
}

TEST_F(IniProfileTest, EachWriteIsReadNextAndKeepsTheRest)
{
    WriteBytes(Path, "; ours\r\n[Window]\r\nLeft=10\r\n");
    EXPECT_EQ(Read("Window", "Left"), "10");
    // Each value is read straight back under differently cased names; the empty value is included
    // too.
    for (const std::string value : {"2000", "5", ""}) {
        ASSERT_EQ(Profile.WriteString(Path, "Window", "Left", value), TIniWriteResult::Written);
        EXPECT_EQ(Read("window", "LEFT"), value);
    }
    ASSERT_EQ(Profile.WriteString(Path, "Phase", "Phase", "1"), TIniWriteResult::Written);
    // The comment and the CRLF endings stay, and the new section follows a CRLF blank line.
    EXPECT_EQ(ReadBytes(Path), "; ours\r\n[Window]\r\nLeft=\r\n\r\n[Phase]\r\nPhase=1\r\n");
}

TEST_F(IniProfileTest, SeesChangesMadeByOtherPrograms)
{
    WriteBytes(Path, "[A]\nK=1\n");
    EXPECT_EQ(Read("A", "K"), "1");

    WriteBytes(Path, "[A]\nK=22\n");  // other size
    EXPECT_EQ(Read("A", "K"), "22");

    // Same length as "22", so only the modification time tells this write apart.
    WriteBytes(Path, "[A]\nK=33\n");  // same size, other time
    ShiftModificationTime();
    EXPECT_EQ(Read("A", "K"), "33");

    // Replaced by another file of the same size and times: only the inode differs.
    const std::string other = PathOf("other.ini");
    WriteBytes(other, "[A]\nK=44\n");
    // Copying the old access and modification times onto the new file and renaming it over Path
    // leaves size and times equal, so only the inode has changed.
    struct stat old {};
    ASSERT_EQ(::stat(Path.c_str(), &old), 0);
    const timespec times[2] = {old.st_atim, old.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
    fs::rename(other, Path);
    EXPECT_EQ(Read("A", "K"), "44");

    // Once the file is removed, the key reads as missing again.
    fs::remove(Path);
    EXPECT_EQ(Read("A", "K"), std::nullopt);
}

TEST_F(IniProfileTest, FollowsTheFileItIsAskedFor)
{
    const std::string other = PathOf("other.ini");
    WriteBytes(Path, "[A]\nK=1\n");
    WriteBytes(other, "[A]\nK=2\n");
    // Alternating between two paths twice: neither path may be answered with the other's contents.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Profile.ReadString(Path, "A", "K"), "1");
        EXPECT_EQ(Profile.ReadString(other, "A", "K"), "2");
    }
}

TEST_F(IniProfileTest, ReadsLongLinesAndValues)
{
    // A 1,000,000-byte line without '=' must be skipped, and a 20,000-byte value read whole.
    WriteBytes(Path, "[A]\n" + std::string(1'000'000, 'x') + "\nLong=" + std::string(20'000, 'v') + "\nK=1\n");
    EXPECT_EQ(Read("A", "K"), "1");
    EXPECT_EQ(Read("A", "Long"), std::string(20'000, 'v'));
}

TEST_F(IniProfileTest, ReadsBinaryJunkWithoutHarm)
{
    std::string junk = "[A]\nK=1\n";
    for (int i = 0; i < 100'000; ++i)
        junk += static_cast<char>((i * 7919) % 256);
    // The "s" literal keeps the NUL, which must stay part of L's value.
    junk += "\n[B]\nL=2\0\n"s;
    WriteBytes(Path, junk);
    EXPECT_EQ(Read("A", "K"), "1");
    EXPECT_EQ(Read("B", "L"), "2\0"s);
    ASSERT_EQ(Profile.WriteString(Path, "A", "K", "3"), TIniWriteResult::Written);
    // "[A]\nK=" is 6 bytes, so index 6 is the '1' that the write replaced; every other byte, the
    // junk included, must be unchanged.
    junk[6] = '3';
    EXPECT_EQ(ReadBytes(Path), junk);
}

TEST_F(IniProfileTest, AFileUpToTheSizeLimitIsRead)
{
    std::string text = "[A]\nK=1\n";
    // The text is padded with newlines to exactly MaxIniFileSize bytes; changing "1" to "12" would
    // add one byte past the limit.
    text.resize(TIniProfile::MaxIniFileSize, '\n');
    WriteBytes(Path, text);
    EXPECT_EQ(Read("A", "K"), "1");
    // A write that would take it past the limit is refused.
    EXPECT_EQ(Profile.WriteString(Path, "A", "K", "12"), TIniWriteResult::Failed);
    EXPECT_EQ(ReadBytes(Path), text);
}

TEST_F(IniProfileTest, AnOversizedFileReadsAsMissingAndIsNotWritten)
{
    // Both one byte over the limit and 50 MiB: the read reports missing, the write fails, and the
    // size is unchanged.
    for (const std::size_t size : {TIniProfile::MaxIniFileSize + 1, std::size_t{50} << 20}) {
        std::string text = "[A]\nK=1\n";
        text.resize(size, ' ');
        WriteBytes(Path, text);
        EXPECT_EQ(Read("A", "K"), std::nullopt) << size;
        EXPECT_EQ(Profile.WriteString(Path, "A", "K", "2"), TIniWriteResult::Failed) << size;
        EXPECT_EQ(fs::file_size(Path), size);
    }
}

TEST_F(IniProfileTest, SomethingOtherThanAFileReadsAsMissingAndIsNotWritten)
{
    fs::create_directory(Path);
    EXPECT_EQ(Read("A", "K"), std::nullopt);
    EXPECT_EQ(Profile.WriteString(Path, "A", "K", "1"), TIniWriteResult::Failed);
    EXPECT_TRUE(fs::is_directory(Path));
    fs::remove(Path);

    // A FIFO must not block the read waiting for a writer.
    ASSERT_EQ(::mkfifo(Path.c_str(), 0600), 0);
    EXPECT_EQ(Read("A", "K"), std::nullopt);
    EXPECT_EQ(Profile.WriteString(Path, "A", "K", "1"), TIniWriteResult::Failed);
    EXPECT_TRUE(fs::is_fifo(Path));
}

TEST_F(IniProfileTest, AnUnreadableFileReadsAsMissingAndIsNotWritten)
{
    WriteBytes(Path, "[A]\nK=1\n");
    const auto [uid, gid] = UnprivilegedUser();
    // The folder is handed to the user as well, so the failure has to come from the file's mode,
    // which allows writing but not reading.
    ASSERT_EQ(::chown(Folder.c_str(), uid, gid), 0);
    ASSERT_EQ(::chown(Path.c_str(), uid, gid), 0);
    fs::permissions(Path, fs::perms::owner_write);
    const std::optional<std::string> seen = RunAsUnprivilegedUser([&] {
        TIniProfile own;
        const bool read = own.ReadString(Path, "A", "K").has_value();
        const bool written = own.WriteString(Path, "A", "K", "2") != TIniWriteResult::Failed;
        return std::string(read ? "read" : "unread") + (written ? ", written" : ", not written");
    });
    // A nullopt result means the helper could not switch users, as opposed to the profile failing.
    ASSERT_TRUE(seen) << "cannot run as an unprivileged user";
    EXPECT_EQ(*seen, "unread, not written");
    fs::permissions(Path, fs::perms::owner_read | fs::perms::owner_write);
    // Once read permission is restored, the same Profile reads the untouched value again.
    EXPECT_EQ(Read("A", "K"), "1");  // seen again once readable
}

TEST_F(IniProfileTest, AFailedWriteChangesNothingRead)
{
    WriteBytes(Path, "[A]\nK=1\n");
    // A value that would break the file's structure is refused, and so is a file whose folder is
    // missing.
    EXPECT_EQ(Profile.WriteString(Path, "A", "K", "2\n[B]"), TIniWriteResult::Failed);
    EXPECT_EQ(Profile.WriteString(PathOf("missing/korvan.ini"), "A", "K", "2"), TIniWriteResult::Failed);
    EXPECT_EQ(Read("A", "K"), "1");
    // The failed write also left no file behind in the missing folder.
    EXPECT_EQ(Profile.ReadString(PathOf("missing/korvan.ini"), "A", "K"), std::nullopt);
}

// Two processes, each with a profile of its own, write their own key over and
// over into one file: no write takes back the other's, so each finds its own
// last value before its next write, and both last values stay.
TEST_F(IniProfileTest, WritersInTwoProcessesKeepEachOthersUpdates)
{
    constexpr int Counts[2] = {60, 120};
    WriteBytes(Path, "[A]\nKept=1\n");
    pid_t writers[2] = {};
    for (int w = 0; w < 2; ++w) {
        // Each child process has its own TIniProfile, so the two share nothing but the file. Lost
        // counts every read that does not return the previous value and every write that does not
        // report Written.
        writers[w] = ::fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            TIniProfile own;
            const std::string key = "Writer" + std::to_string(w);
            int lost = 0;
            for (int i = 1; i <= Counts[w]; ++i) {
                if (i > 1 && own.ReadString(Path, "A", key) != std::to_string(i - 1))
                    ++lost;
                if (own.WriteString(Path, "A", key, std::to_string(i)) != TIniWriteResult::Written)
                    ++lost;
            }
            ::_exit(std::min(lost, 100));
        }
    }
    for (const pid_t writer : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        // WIFEXITED fails the test for a child that crashed instead of quietly reading a status.
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "values taken back or not written";
    }
    EXPECT_EQ(Read("A", "Writer0"), std::to_string(Counts[0]));
    EXPECT_EQ(Read("A", "Writer1"), std::to_string(Counts[1]));
    // The key that neither child wrote must survive every rewrite.
    EXPECT_EQ(Read("A", "Kept"), "1");
}

}  // namespace
