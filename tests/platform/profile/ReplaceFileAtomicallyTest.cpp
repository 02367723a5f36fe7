// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/profile/ReplaceFileAtomically.h"
#include "platform/profile/FileDescriptor.h"
#include "tests/platform/profile/AsUnprivilegedUser.h"
#include "tests/platform/profile/TempFiles.h"
#include <cerrno>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Listing the whole folder (without recursing) catches any temporary file a replacement leaves
// behind.
class ReplaceFileAtomicallyTest : public TTempFolderTest {
protected:
    // Only the named files are in the folder: no temporary file was left behind.
    void ExpectFolderHolds(std::set<std::string> names) const
    {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(Folder))
            found.insert(entry.path().filename().string());
        EXPECT_EQ(found, names);
    }
};

TEST_F(ReplaceFileAtomicallyTest, CreatesAMissingFile)
{
    const std::string path = PathOf("new.ini");
    const std::optional<TFileStamp> stamp = ReplaceFileAtomically(path, "[A]\nK=1\n");
    ASSERT_TRUE(stamp);
    EXPECT_EQ(ReadBytes(path), "[A]\nK=1\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The returned stamp must equal FileStampOf for a stat taken after the write, so it describes
    // the file as now stored.
    EXPECT_EQ(*stamp, FileStampOf(info));
    ExpectFolderHolds({"new.ini"});
}

TEST_F(ReplaceFileAtomicallyTest, ReplacesContentsAndKeepsPermissions)
{
    const std::string path = PathOf("old.ini");
    WriteBytes(path, "a much longer old text\n");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(ReplaceFileAtomically(path, "new\n"));
    EXPECT_EQ(ReadBytes(path), "new\n");
    // The replacement keeps the old file's mode rather than taking a default one.
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ExpectFolderHolds({"old.ini"});
}

TEST_F(ReplaceFileAtomicallyTest, WritesThroughASymlinkToItsTarget)
{
    fs::create_directory(Folder / "real");
    WriteBytes(PathOf("real/target.ini"), "old\n");
    fs::create_symlink("real/target.ini", Folder / "link.ini");
    // The link stays a link, and the new text lands in the file it points to.
    ASSERT_TRUE(ReplaceFileAtomically(PathOf("link.ini"), "new\n"));
    EXPECT_TRUE(fs::is_symlink(Folder / "link.ini"));
    EXPECT_EQ(ReadBytes(PathOf("real/target.ini")), "new\n");
}

TEST_F(ReplaceFileAtomicallyTest, CreatesTheTargetOfADanglingSymlink)
{
    fs::create_symlink("target.ini", Folder / "link.ini");
    // A dangling link gets its target created, and the link itself stays.
    ASSERT_TRUE(ReplaceFileAtomically(PathOf("link.ini"), "new\n"));
    EXPECT_TRUE(fs::is_symlink(Folder / "link.ini"));
    EXPECT_EQ(ReadBytes(PathOf("target.ini")), "new\n");
}

TEST_F(ReplaceFileAtomicallyTest, FailsWithoutHarmWhereNoFileCanGoAndSaysWhy)
{
    fs::create_directory(Folder / "dir.ini");
    WriteBytes(PathOf("dir.ini/inside"), "x");
    fs::create_symlink("loop2", Folder / "loop1");
    fs::create_symlink("loop1", Folder / "loop2");
    WriteBytes(PathOf("file"), "x");
    // Nobody may write it, so nobody replaces it, root included.
    WriteBytes(PathOf("readonly.ini"), "old\n");
    // Readable only: the replacement is refused even for root, who could otherwise rename over it.
    fs::permissions(PathOf("readonly.ini"), fs::perms::owner_read | fs::perms::group_read);
    // clang-format off
    const std::pair<std::string, int> cases[] = {
        {PathOf("missing/new.ini"), ENOENT}, {PathOf("file/new.ini"), ENOTDIR}, {PathOf("dir.ini"), EISDIR},
        {PathOf("loop1"), ELOOP},            {Folder.string() + "/", EISDIR},   {PathOf("readonly.ini"), EACCES},
    };
    // clang-format on
    for (const auto& [path, error] : cases) {
        // Clearing errno first keeps a value left over from an earlier case from passing the
        // check.
        errno = 0;
        EXPECT_FALSE(ReplaceFileAtomically(path, "new\n")) << path;
        EXPECT_EQ(errno, error) << path;
    }
    EXPECT_EQ(ReadBytes(PathOf("dir.ini/inside")), "x");
    EXPECT_EQ(ReadBytes(PathOf("readonly.ini")), "old\n");
    // Nothing inside "dir.ini" was touched, and no temporary file was left for any case.
    ExpectFolderHolds({"dir.ini", "loop1", "loop2", "file", "readonly.ini"});
}

TEST_F(ReplaceFileAtomicallyTest, AFailedWriteLeavesTheOldFileIntact)
{
    // A file size limit makes the write itself fail, even for root.
    const std::string path = PathOf("old.ini");
    WriteBytes(path, "old\n");
    rlimit saved{};
    // The old limit and SIGXFSZ handler are saved so they can be restored right after the call,
    // before the checks, which keeps later writes by the test framework unhindered.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, going past the 64-byte limit makes the write fail with an error
    // instead of killing the process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = ReplaceFileAtomically(path, std::string(1000, 'x')).has_value();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes(path), "old\n");
    ExpectFolderHolds({"old.ini"});
}

// What the user allowed holds although the folder would allow the rename: a
// file the user may not write is not replaced, and where the folder allows no
// new file the file is not rewritten in place.
TEST_F(ReplaceFileAtomicallyTest, ReadOnlyFilesAndFoldersKeepTheirFilesForAnUnprivilegedUser)
{
    // Run as root, the unprivileged user must still be able to reach into the folder; otherwise
    // the test is skipped.
    if (RunningAsRoot() && !EveryoneReaches(Folder))
        GTEST_SKIP() << "nobody cannot reach the temporary folder " << Folder;
    const auto [uid, gid] = UnprivilegedUser();
    // The folder itself is left open to everyone, so only each file's mode, or that of "locked",
    // decides the outcome.
    fs::permissions(Folder, fs::perms::all);
    fs::create_directory(Folder / "locked");
    struct TCase {
        const char* Name;
        fs::perms Permissions;
        bool Own;  // the unprivileged user owns the file
    };
    // The cases are: the user's own file that nobody may write; a root-owned file the user may
    // only read; and the user's own writable file inside a folder the user may not write, which
    // rules out a temporary file there.
    const TCase cases[] = {
        {"mine-read-only.ini", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, true},
        {"someone-elses.ini", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read, false},
        {"locked/writable.ini", fs::perms::all, true},
    };
    // Only root can make files that another user owns.
    const auto applies = [&](const TCase& c) { return c.Own || RunningAsRoot(); };
    for (const TCase& c : cases) {
        WriteBytes(PathOf(c.Name), "old\n");
        if (RunningAsRoot()) {
            // Only as root can ownership be set, to the user or to root as the case needs.
            ASSERT_EQ(::chown(PathOf(c.Name).c_str(), c.Own ? uid : 0, c.Own ? gid : 0), 0);
        }
        fs::permissions(PathOf(c.Name), c.Permissions);
    }
    fs::permissions(Folder / "locked",
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec);

    for (const TCase& c : cases) {
        if (!applies(c))
            continue;
        // The user's attempt reports "written" or the errno it failed with, and every case must
        // end with EACCES and the old text in place.
        const std::optional<std::string> errorText = RunAsUnprivilegedUser([&] {
            errno = 0;
            const bool written = ReplaceFileAtomically(PathOf(c.Name), "new\n").has_value();
            return written ? std::string("written") : std::to_string(errno);
        });
        ASSERT_TRUE(errorText) << c.Name;
        EXPECT_EQ(*errorText, std::to_string(EACCES)) << c.Name;
        EXPECT_EQ(ReadBytes(PathOf(c.Name)), "old\n") << c.Name;
    }
    // Write permission on "locked" is restored so the temporary folder can be removed afterwards.
    fs::permissions(Folder / "locked", fs::perms::owner_all);
    ExpectFolderHolds({"locked", "mine-read-only.ini", "someone-elses.ini"});
}

}  // namespace

namespace {

// Temporary files left by writers that died go with the next write; those of
// other files, other names and writers still at work stay.
TEST_F(ReplaceFileAtomicallyTest, RemovesOnlyStaleTemporaryFilesOfItsOwn)
{
    const std::string path = PathOf("s.ini");
    // Stale names are the file name with a leading dot, followed by a dot and exactly 12 lowercase
    // hex digits. The kept names differ in digit count, letter case, base name or the leading dot.
    const std::string stale[] = {".s.ini.0123456789ab", ".s.ini.ffffffffffff"};
    const std::string kept[] = {".s.ini.0123456789a", ".s.ini.0123456789abc", ".s.ini.0123456789AB",
                                ".t.ini.0123456789ab", "s.ini.0123456789ab"};
    for (const std::string& name : stale)
        WriteBytes(PathOf(name), "[A]\nK=half");
    for (const std::string& name : kept)
        WriteBytes(PathOf(name), "other");
    const std::string busy = ".s.ini.0000000000aa";
    WriteBytes(PathOf(busy), "[A]\n");
    // Holding an exclusive flock on this matching file stands for a writer still at work, so
    // cleanup must leave it alone.
    TFileDescriptor writer(::open(PathOf(busy).c_str(), O_WRONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(writer.Get(), LOCK_EX), 0);
    const std::string folderName = ".s.ini.00000000000f";
    // A folder with a matching name is not a temporary file and stays.
    fs::create_directory(PathOf(folderName));

    // A single successful replacement does the cleanup, removing only the two stale files.
    ASSERT_TRUE(ReplaceFileAtomically(path, "[A]\nK=1\n"));
    std::set<std::string> expected(std::begin(kept), std::end(kept));
    expected.insert({"s.ini", busy, folderName});
    ExpectFolderHolds(expected);
}

// Writers that clean up never take each other's temporary file.
TEST_F(ReplaceFileAtomicallyTest, ConcurrentWritersAllSucceed)
{
    const std::string path = PathOf("s.ini");
    std::atomic<int> failures = 0;
    // The thread and the main thread each replace the file 40 times; any failure would mean one
    // writer's cleanup removed a temporary file the other was still using.
    const auto write = [&](char tag) {
        for (int i = 0; i < 40; ++i)
            if (!ReplaceFileAtomically(path, std::string(100, tag)))
                ++failures;
    };
    std::thread other(write, 'a');
    write('b');
    other.join();
    EXPECT_EQ(failures, 0);
    ExpectFolderHolds({"s.ini"});
}

}  // namespace
