// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/profile/ReplaceFilesTogether.h"
#include "tests/platform/profile/AsUnprivilegedUser.h"
#include "tests/platform/profile/TempFiles.h"
#include <cerrno>
#include <csignal>
#include <set>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

// Only "run-b.csv" exists beforehand, so Files asks for two new files and one replacement. Large,
// at 10,000 bytes, is too big for the 1000-byte size limit used later, while Small, at 100 bytes,
// fits.
class ReplaceFilesTogetherTest : public TTempFolderTest {
protected:
    ReplaceFilesTogetherTest()
    {
        WriteBytes(PathOf("run-b.csv"), "old b");
        Files = {{PathOf("run-a.csv"), Small}, {PathOf("run-b.csv"), Small}, {PathOf("run-c.png"), Large}};
    }

    // Nothing changed: the old file as it was, no new file, no temporary file.
    void ExpectUntouched() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Folder))
            names.insert(entry.path().filename().string());
        EXPECT_EQ(names, std::set<std::string>{"run-b.csv"});
        EXPECT_EQ(ReadBytes(PathOf("run-b.csv")), "old b");
    }

    const std::string Small = std::string(100, 's');
    const std::string Large = std::string(10'000, 'L');
    std::vector<TFileToWrite> Files;
};

TEST_F(ReplaceFilesTogetherTest, WritesEveryFile)
{
    const TFileSetOutcome outcome = ReplaceFilesTogether(Files);
    EXPECT_EQ(outcome.Error, 0);
    // Error 0 and Committed 3 mean every file in Files was put in place.
    EXPECT_EQ(outcome.Committed, 3u);
    for (const TFileToWrite& file : Files)
        EXPECT_EQ(ReadBytes(file.Path), file.Contents) << file.Path;
}

// A file that cannot be written, even the last, leaves all as they were.
TEST_F(ReplaceFilesTogetherTest, OneFileThatCannotBeWrittenLeavesThemAll)
{
    // The fourth file lies under a regular file, so it fails with ENOTDIR. Failed is its position
    // in Files (0 to 3, so 3), and Committed 0 shows that none of the first three were kept.
    Files.push_back({PathOf("run-b.csv/d.csv"), Small});
    TFileSetOutcome outcome = ReplaceFilesTogether(Files);
    EXPECT_EQ(outcome.Error, ENOTDIR);
    EXPECT_EQ(outcome.Failed, 3u);
    EXPECT_EQ(outcome.Committed, 0u);
    ExpectUntouched();
    Files.pop_back();

    // Too little room for the largest file (a file size limit fails the
    // write like a full disk, and binds root too).
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    outcome = ReplaceFilesTogether(Files);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(outcome.Error, EFBIG);
    // Large is "run-c.png" at position 2, and the limit makes its write fail with EFBIG.
    EXPECT_EQ(outcome.Failed, 2u);
    ExpectUntouched();
}

TEST_F(ReplaceFilesTogetherTest, AReadOnlyFolderLeavesThemAllForAnUnprivilegedUser)
{
    if (RunningAsRoot() && !EveryoneReaches(Folder))
        GTEST_SKIP() << "nobody cannot reach the temporary folder " << Folder;
    // The folder grants the unprivileged user no write access, so not even the first file can be
    // written there.
    fs::permissions(Folder,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec);
    const std::optional<std::string> result = RunAsUnprivilegedUser([&] {
        const TFileSetOutcome outcome = ReplaceFilesTogether(Files);
        return std::to_string(outcome.Error) + " " + std::to_string(outcome.Failed);
    });
    // Write permission is restored before any check, so a failing assertion still leaves a folder
    // that can be cleaned up.
    fs::permissions(Folder, fs::perms::owner_all);
    ASSERT_TRUE(result);
    // Failed 0 shows that the very first file was refused, with EACCES.
    EXPECT_EQ(*result, std::to_string(EACCES) + " 0");
    ExpectUntouched();
}

}  // namespace
