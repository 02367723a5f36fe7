// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/IniPathRule.h"
#include "settings/OptionsFrm.h"
#include "tests/platform/profile/AsUnprivilegedUser.h"
#include "tests/platform/profile/TempFiles.h"
#include <sstream>
#include <vector>
#include "tests/SettingsFileScope.h"

namespace {

// Every test works on a settings file of its own in a fresh folder.
class SettingsStoreTest : public TTempFolderTest {
protected:
    // Every test starts with a comma as the decimal separator, so a stored "0,25" parses as a
    // float and "0.25" falls back to the default until a test switches to '.'.
    SettingsStoreTest() { SetIniDecimalSeparator(','); }

    // Replaces the whole settings file with these exact bytes, so line endings and odd values
    // reach the reader unchanged.
    void Store(const std::string& text) const { WriteBytes(IniFileName, text); }

    // Each test's settings file is korvan.ini in its own temporary folder, and tests below may
    // point IniFileName somewhere else after this.
    TSettingsFileScope settings_{PathOf("korvan.ini")};
};

TEST_F(SettingsStoreTest, WithoutAFileEveryReadGivesItsDefaultAndTheFirstWriteCreatesIt)
{
    EXPECT_EQ(ReadIniString("General", "Mode", "View"), "View");
    EXPECT_EQ(ReadIniInt("General", "FramesPerSec", 5), 5);
    EXPECT_TRUE(ReadIniBool("General", "ShowRight", true));
    EXPECT_FALSE(ReadIniBool("General", "TimeMA", false));
    EXPECT_EQ(ReadIniFloat("Phase", "RegressionDelta", 0.5L), 0.5L);
    // Reads alone never create the file. The first write below creates it with "\n" line endings
    // and the section header first.
    EXPECT_FALSE(std::filesystem::exists(IniFileName));

    WriteIniString("General", "Mode", "SearchKlin");
    EXPECT_EQ(ReadBytes(IniFileName), "[General]\nMode=SearchKlin\n");
    EXPECT_EQ(ReadIniString("General", "Mode", "View"), "SearchKlin");
}

TEST_F(SettingsStoreTest, AnEmptyValueIsEmptyTextButNoNumber)
{
    Store("[General]\nFramesPerSec=\nHorzMA=\n[Phase]\nRegressionDelta=\n");
    // An empty value reads as empty text, but the integer, boolean and float reads fall back to
    // their defaults.
    EXPECT_EQ(ReadIniString("General", "FramesPerSec", "5"), "");
    EXPECT_EQ(ReadIniInt("General", "FramesPerSec", 5), 5);
    EXPECT_TRUE(ReadIniBool("General", "HorzMA", true));
    EXPECT_EQ(ReadIniFloat("Phase", "RegressionDelta", 0.5L), 0.5L);
}

TEST_F(SettingsStoreTest, IntegersConvertOrFallBack)
{
    // clang-format off
    for (const auto& [stored, expected] : {std::pair{" 12", 12}, {"12abc", 5}, {"$10", 16}, {"-0x10", -16},
                                           {"2147483648", 5}, {"\"7\"", 7}, {"12 ; fps", 5}}) {
        // Expected results: " 12" skips the space and gives 12; "12abc" fails and gives the
        // default 5; "$10" is hex 16; "-0x10" is -16; 2147483648 overflows and gives 5; "\"7\""
        // loses its quotes and gives 7; a trailing "; fps" makes the read fail.
        Store("[General]\nFramesPerSec=" + std::string(stored) + "\n");
        EXPECT_EQ(ReadIniInt("General", "FramesPerSec", 5), expected) << stored;
    }
}

TEST_F(SettingsStoreTest, BooleansLookAtTheLowestEightBits)
// clang-format on
{
    // Only the low byte counts: 256 and "$100" (hex 256) have a zero low byte and read false, 257
    // reads true, and -1 has low byte 0xFF and reads true.
    for (const auto& [stored, expected] : {std::pair{"0", false},
                                           {"1", true},
                                           {"2", true},
                                           {"256", false},
                                           {"257", true},
                                           {"-256", false},
                                           {"-1", true},
                                           {"$100", false}}) {
        Store("[General]\nTimeMA=" + std::string(stored) + "\n");
        // Passing the opposite of the expected value as the default means a read that fell back
        // would fail the check.
        EXPECT_EQ(ReadIniBool("General", "TimeMA", !expected), expected) << stored;
    }
    // A value that is not a number gives back whichever default is passed, as the two reads show.
    Store("[General]\nTimeMA=yes\n");
    EXPECT_TRUE(ReadIniBool("General", "TimeMA", true));
    EXPECT_FALSE(ReadIniBool("General", "TimeMA", false));
}

TEST_F(SettingsStoreTest, FloatsNeedTheDecimalSeparatorInForce)
{
    Store("[Phase]\nRegressionDelta=0.25\nRegressionX2=0,25\n");
    EXPECT_EQ(ReadIniFloat("Phase", "RegressionDelta", 0.5L), 0.5L);
    EXPECT_EQ(ReadIniFloat("Phase", "RegressionX2", 1.0L), 0.25L);
    // The separator is applied at each read, so the same file now reads the other way round.
    SetIniDecimalSeparator('.');
    EXPECT_EQ(ReadIniFloat("Phase", "RegressionDelta", 0.5L), 0.25L);
    EXPECT_EQ(ReadIniFloat("Phase", "RegressionX2", 1.0L), 1.0L);
}

TEST_F(SettingsStoreTest, LongValuesAreCutAt2047Bytes)
{
    std::string value;
    // The value cycles through a..z, so a cut at any position changes the result.
    for (int i = 0; i < 3000; ++i)
        value += static_cast<char>('a' + i % 26);
    WriteIniString("General", "TestFile", value);
    EXPECT_EQ(ReadIniString("General", "TestFile", ""), value.substr(0, 2047));

    // A two-byte letter across the limit is dropped whole.
    const std::string cyrillic = std::string(2046, 'a') + "жж";
    WriteIniString("General", "TestFile", cyrillic);
    // Each "ж" is two bytes. Bytes 2046 and 2047 hold the first one, and only its first byte fits
    // under the limit, so just the 2046 'a's come back.
    EXPECT_EQ(ReadIniString("General", "TestFile", ""), std::string(2046, 'a'));
}

TEST_F(SettingsStoreTest, AWriteTouchesOnlyItsOwnSectionAndKey)
{
    // The file uses CRLF line endings. New keys are appended at the end of their own section with
    // CRLF kept, and Window's Left stays 10.
    Store("[Window]\r\nLeft=10\r\n[General]\r\nMode=View\r\n");
    WriteIniString("General", "Left", "20");
    WriteIniString("Window", "WindowState", "2");
    EXPECT_EQ(ReadIniInt("Window", "Left", 0), 10);
    EXPECT_EQ(ReadIniInt("General", "Left", 0), 20);
    EXPECT_EQ(ReadBytes(IniFileName), "[Window]\r\nLeft=10\r\nWindowState=2\r\n[General]\r\nMode=View\r\nLeft=20\r\n");
}

TEST_F(SettingsStoreTest, AWriteThatCannotBeDoneIsLostSilently)
{
    // A plain file takes the place of the folder, so the settings file can never be created. The
    // write reports nothing, and the read gives the default.
    WriteBytes(PathOf("file"), "");
    IniFileName = PathOf("file/korvan.ini");
    WriteIniString("General", "Mode", "SearchKlin");
    EXPECT_EQ(ReadIniString("General", "Mode", "View"), "View");
}

TEST_F(SettingsStoreTest, TheFirstWriteMakesTheFilesFolderForTheUserAlone)
{
    IniFileName = PathOf("config/korvan/korvan.ini");
    EXPECT_EQ(ReadIniString("General", "Mode", "View"), "View");
    // Reading creates no folders.
    EXPECT_FALSE(std::filesystem::exists(PathOf("config")));
    WriteIniString("General", "Mode", "SearchKlin");
    EXPECT_EQ(ReadBytes(IniFileName), "[General]\nMode=SearchKlin\n");
    // Both folders the write created must have owner-only rights: rwx for the owner and nothing
    // for group or others.
    for (const char* folder : {"config", "config/korvan"})
        EXPECT_EQ(std::filesystem::status(PathOf(folder)).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all)
            << folder;
}

TEST_F(SettingsStoreTest, ThePathIsComputedOnceWhenEmpty)
{
    IniFileName.clear();
    ReadIniString("General", "Mode", "View");
    // The first read fills an empty IniFileName with IniPathForThisProgram(). A path that is
    // already set is left as it is.
    EXPECT_EQ(IniFileName, IniPathForThisProgram());
    IniFileName = PathOf("set.ini");
    ReadIniString("General", "Mode", "View");
    EXPECT_EQ(IniFileName, PathOf("set.ini"));
}

// A file the user made read-only is kept, and so is a writable one in a folder
// that allows no new file (it is never rewritten in place); each is told once.
TEST_F(SettingsStoreTest, WhatTheUserForbidsIsKeptAndToldOnceForAnUnprivilegedUser)
{
    namespace fs = std::filesystem;
    // The body runs as an unprivileged user, so it cannot work as root when that user cannot reach
    // the folder.
    if (RunningAsRoot() && !EveryoneReaches(Folder))
        GTEST_SKIP() << "nobody cannot reach the temporary folder " << Folder;
    const auto [uid, gid] = UnprivilegedUser();
    struct TCase {
        const char* Name;
        const char* Notice;  // what the one notice says; null: none, and the write is done
    };
    const TCase cases[] = {
        {"read-only.ini", "только для чтения"},
        {"locked/writable.ini", "нельзя создавать файлы"},
        {"writable.ini", nullptr},
    };
    // The folder is opened to everyone so the unprivileged user can write files in it.
    fs::permissions(Folder, fs::perms::all);
    fs::create_directory(Folder / "locked");
    for (const TCase& c : cases) {
        WriteBytes(PathOf(c.Name), "[General]\nMode=View\n");
        if (RunningAsRoot()) {
            // As root, each file is handed to the unprivileged user, so the owner bits set below
            // apply to that user.
            ASSERT_EQ(::chown(PathOf(c.Name).c_str(), uid, gid), 0);
        }
    }
    fs::permissions(PathOf("read-only.ini"), fs::perms::owner_read | fs::perms::group_read);
    fs::permissions(PathOf("locked/writable.ini"), fs::perms::owner_read | fs::perms::owner_write);
    // The locked folder has no write bit, so no new file can be made beside writable.ini even
    // though the file itself is writable.
    fs::permissions(Folder / "locked",
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);

    const std::optional<std::string> told = RunAsUnprivilegedUser([&] {
        std::vector<std::string> notices;
        const TIniNoticeSink previous = SetIniNoticeSink([&](const std::string& text) { notices.push_back(text); });
        std::string lines;
        for (const TCase& c : cases) {
            IniFileName = PathOf(c.Name);
            WriteIniString("General", "Mode", "SearchKlin");
            // Each case gets two writes, so the count shows the notice is given once and not once
            // per write.
            WriteIniString("General", "Mode", "SearchPhase");
            // Each case adds one line: the notice count, then the last notice if there is one. The
            // writable file gives "0".
            lines += std::to_string(notices.size()) + (notices.empty() ? "" : " " + notices.back()) + "\n";
            notices.clear();
        }
        SetIniNoticeSink(previous);
        return lines;
    });
    // Write access to locked is restored before any ASSERT below can end the test early.
    fs::permissions(Folder / "locked", fs::perms::owner_all);
    ASSERT_TRUE(told);
    std::istringstream lines(*told);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        if (c.Notice == nullptr) {
            EXPECT_EQ(line, "0");
            EXPECT_EQ(ReadBytes(PathOf(c.Name)), "[General]\nMode=SearchPhase\n");
            continue;
        }
        // The prefix check at position 0 also requires the count to be exactly 1.
        EXPECT_EQ(line.rfind("1 Настройки не сохраняются: ", 0), 0u) << line;
        EXPECT_NE(line.find(c.Notice), std::string::npos) << line;
        // A forbidden file keeps its original content.
        EXPECT_EQ(ReadBytes(PathOf(c.Name)), "[General]\nMode=View\n");
    }
}

}  // namespace
