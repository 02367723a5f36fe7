// SPDX-License-Identifier: GPL-3.0-or-later
#include "video/TestFileLookup.h"
#include "tests/platform/profile/TempFiles.h"

namespace fs = std::filesystem;

namespace {

// The current folder is <folder>/work; two data folders, <folder>/data1 and
// <folder>/data2.
class TestFileLookupTest : public TTempFolderTest {
protected:
    TestFileLookupTest()
    {
        for (const char* folder : {"work", "data1", "data2"})
            fs::create_directory(Folder / folder);
        // Changing the process's current folder affects later tests, so the destructor restores
        // Before.
        fs::current_path(Folder / "work");
    }
    ~TestFileLookupTest() override { fs::current_path(Before); }

    std::vector<std::string> DataFolders() const { return {PathOf("data1"), PathOf("data2")}; }

    // Members are initialised before the constructor body runs, so this holds the folder from
    // before the switch to work.
    fs::path Before = fs::current_path();
};

TEST_F(TestFileLookupTest, TheCurrentFolderFirstThenEachDataFolderInTurn)
{
    WriteBytes(PathOf("work/here.bmp"), "");
    for (const char* name : {"data1/both.bmp", "data2/both.bmp", "data2/second.mkv"})
        WriteBytes(PathOf(name), "");
    fs::create_directories(Folder / "data2/frames");
    fs::create_directories(Folder / "data2/sub");
    WriteBytes(PathOf("data2/sub/deep.bmp"), "");
    // A name found in the current folder comes back as given, not made absolute. both.bmp resolves
    // to data1 because data1 is searched first. Folders and names with subfolders are found too. A
    // missing relative name, any absolute name and the empty name come back unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"here.bmp", "here.bmp"},
        {"both.bmp", PathOf("data1/both.bmp")},
        {"second.mkv", PathOf("data2/second.mkv")},
        {"frames", PathOf("data2/frames")},
        {"sub/deep.bmp", PathOf("data2/sub/deep.bmp")},
        {"missing.bmp", "missing.bmp"},
        {PathOf("data1/missing.bmp"), PathOf("data1/missing.bmp")},
        {PathOf("data1/both.bmp"), PathOf("data1/both.bmp")},
        {"", ""},
    };
    for (const auto& [name, found] : cases)
        EXPECT_EQ(FindTestFile(name, DataFolders()), found) << name;
    // With no data folders, a name missing from the current folder is returned as given.
    EXPECT_EQ(FindTestFile("both.bmp", {}), "both.bmp");
}

TEST(TestFileLookup, TheDataFolderBesideTheProgramComesBeforeTheInstalledOne)
{
    // For a program in /opt/lab/bin, the first folder is share/korvan beside bin; the second is
    // only checked for being absolute and ending in /share/korvan.
    const std::vector<std::string> folders = DataFoldersOf("/opt/lab/bin/korvan");
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0], "/opt/lab/share/korvan");
    EXPECT_TRUE(fs::path(folders[1]).is_absolute());
    EXPECT_TRUE(folders[1].ends_with("/share/korvan")) << folders[1];
}

}  // namespace
