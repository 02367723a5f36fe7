// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/profile/CreateMissingFolders.h"
#include "tests/platform/profile/TempFiles.h"

namespace fs = std::filesystem;

namespace {

class CreateMissingFoldersTest : public TTempFolderTest {};

TEST_F(CreateMissingFoldersTest, MakesEachMissingFolderOnTheWayWithTheGivenPermissions)
{
    // Only "a" exists beforehand, so the call has to make both "b" and "c"; the trailing slash
    // still names "c" as the last folder.
    fs::create_directory(Folder / "a");
    EXPECT_TRUE(CreateMissingFolders(PathOf("a/b/c/"), 0700));
    EXPECT_TRUE(fs::is_directory(PathOf("a/b/c")));
    // Checking "a/b" rather than "a/b/c" shows that the mode applies to the folders made on the
    // way and not only to the last one; masking with perms::all drops any other bits.
    EXPECT_EQ(fs::status(PathOf("a/b")).permissions() & fs::perms::all, fs::perms::owner_all);
    // A path that already exists in full, and the root folder, still count as success.
    EXPECT_TRUE(CreateMissingFolders(PathOf("a/b/c"), 0700));
    EXPECT_TRUE(CreateMissingFolders(Folder.root_path().string(), 0700));
}

// A regular file at the path or anywhere on its way makes the call fail, and so does the empty
// path.
TEST_F(CreateMissingFoldersTest, FailsWhereAFileStandsInTheWay)
{
    WriteBytes(PathOf("file"), "");
    EXPECT_FALSE(CreateMissingFolders(PathOf("file"), 0700));
    EXPECT_FALSE(CreateMissingFolders(PathOf("file/sub"), 0700));
    EXPECT_FALSE(CreateMissingFolders("", 0700));
}

TEST_F(CreateMissingFoldersTest, ARelativeFolderLiesInTheCurrentFolder)
{
    const fs::path before = fs::current_path();
    // The current folder is put back right after the call and before any check, so later tests run
    // from the folder they started in.
    fs::current_path(Folder);
    const bool made = CreateMissingFolders("x/y", 0755);
    fs::current_path(before);
    EXPECT_TRUE(made);
    EXPECT_TRUE(fs::is_directory(PathOf("x/y")));
}

}  // namespace
