// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/IniPathRule.h"
#include "tests/platform/profile/AsUnprivilegedUser.h"
#include "tests/platform/profile/TempFiles.h"
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Tests where the settings file goes. IniPathForProgram swaps the program's last extension for
// .ini, and ChooseIniPath keeps the file beside the program when one already lies there or the
// folder is writable, else puts it under the config home or HOME/.config in a korvan folder; a
// path named on the command line wins over all of these. ThisProgramsIniPlace gathers those inputs
// from /proc/self/exe, the environment and the password database. The choice is tested once
// through an injected writability check and once for real as an unprivileged user, against folders
// whose permissions the test sets.
TEST(IniPathRule, ReplacesTheFileNamesExtension)
{
    // Only the last extension goes: korvan.tar.gz keeps .tar, and a trailing dot is dropped. A dot
    // only in a folder name, or a name that starts with a dot, gets .ini appended, and a bare name
    // stays relative.
    const std::pair<const char*, const char*> cases[] = {{"/opt/lab/lab.exe", "/opt/lab/lab.ini"},
                                                         {"/opt/lab/korvan", "/opt/lab/korvan.ini"},
                                                         {"/opt/lab.d/korvan", "/opt/lab.d/korvan.ini"},
                                                         {"/opt/lab/korvan.tar.gz", "/opt/lab/korvan.tar.ini"},
                                                         {"/opt/lab/korvan.", "/opt/lab/korvan.ini"},
                                                         {"/opt/lab/.korvan", "/opt/lab/.korvan.ini"},
                                                         {"/opt/my lab/корван.bin", "/opt/my lab/корван.ini"},
                                                         {"korvan", "korvan.ini"}};
    for (const auto& [program, ini] : cases)
        EXPECT_EQ(IniPathForProgram(program), ini) << program;
}

// The test programs lie in the build tree, which is writable.
TEST(IniPathRule, TheRunningProgramsFileLiesBesideIt)
{
    // /proc/self/exe links to the running test binary, so the expected file is its folder plus its
    // stem with .ini.
    const fs::path program = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(IniPathForThisProgram(), (program.parent_path() / program.stem()).string() + ".ini");
}

// A program in <folder>/bin; whether that folder is writable comes from the case.
class IniPathChoiceTest : public TTempFolderTest {
protected:
    IniPathChoiceTest() { fs::create_directory(Folder / "bin"); }

    TIniPlace Place(std::string configHome, std::string home) const
    {
        // The empty second field is the requested path: no file named on the command line.
        return {PathOf("bin/korvan"), {}, std::move(configHome), std::move(home)};
    }
};

TEST_F(IniPathChoiceTest, BesideTheProgramWhenItsFolderIsWritableOrTheFileIsThereElseInTheConfigFolder)
{
    const std::string beside = PathOf("bin/korvan.ini");
    struct TCase {
        bool fileBeside;
        bool writable;
        const char* configHome;
        const char* home;
        std::string expected;
    };
    // A relative config home such as cfg counts as none and falls to HOME/.config. With no usable
    // config home and no absolute home, the file stays beside the program even in a folder that is
    // not writable. A file already beside the program wins whatever the writability says.
    const TCase cases[] = {
        {false, true, "/cfg", "/home/lab", beside},
        {true, false, "/cfg", "/home/lab", beside},
        {true, true, "", "", beside},
        {false, false, "/cfg", "/home/lab", "/cfg/korvan/korvan.ini"},
        {false, false, "", "/home/lab", "/home/lab/.config/korvan/korvan.ini"},
        {false, false, "cfg", "/home/lab", "/home/lab/.config/korvan/korvan.ini"},
        {false, false, "/cfg", "", "/cfg/korvan/korvan.ini"},
        {false, false, "", "", beside},
        {false, false, "", "home", beside},
    };
    for (const TCase& c : cases) {
        if (c.fileBeside)
            WriteBytes(beside, "[General]\n");
        else
            fs::remove(beside);
        std::string asked;
        // The lambda records the folder it was asked about, so the test can check which folder's
        // writability was consulted.
        const auto writable = [&](const std::string& folder) {
            asked = folder;
            return c.writable;
        };
        EXPECT_EQ(ChooseIniPath(Place(c.configHome, c.home), writable), c.expected)
            << c.fileBeside << c.writable << " '" << c.configHome << "' '" << c.home << "'";
        // The check need not be called when the file already exists, so the asked folder is
        // compared only when it does not.
        if (!c.fileBeside) {
            EXPECT_EQ(asked, PathOf("bin"));
        }
    }
}

TEST_F(IniPathChoiceTest, AFileNamedOnTheCommandLineWinsAndIsMadeAbsolute)
{
    // A file beside the program and a writable folder are both present, yet the requested path
    // wins; a relative one is resolved against the current working directory.
    WriteBytes(PathOf("bin/korvan.ini"), "[General]\n");
    const auto writable = [](const std::string&) { return true; };
    TIniPlace place = Place("/cfg", "/home/lab");
    place.RequestedPath = "/lab/setups/laser.ini";
    EXPECT_EQ(ChooseIniPath(place, writable), "/lab/setups/laser.ini");
    place.RequestedPath = "setups/laser.ini";
    EXPECT_EQ(ChooseIniPath(place, writable), (fs::current_path() / "setups/laser.ini").string());
}

// Sets an environment variable for the test's length.
class TScopedEnvironment {
public:
    // The old value is saved before the change so the destructor can restore it, or unset the
    // variable if it had none; a null value unsets it.
    TScopedEnvironment(const char* name, const char* value) : Name(name)
    {
        if (const char* old = std::getenv(name))
            Old = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~TScopedEnvironment()
    {
        if (Old)
            ::setenv(Name, Old->c_str(), 1);
        else
            ::unsetenv(Name);
    }

private:
    // Only the pointer is kept, so the name must outlive this object, as string literals do.
    const char* Name;
    std::optional<std::string> Old;
};

TEST(IniPathRule, TheRunningProgramsPlaceComesFromTheEnvironment)
{
    {
        // The inner block restores both variables before the second half, which unsets them to see
        // HOME fall back to the effective user's password entry.
        TScopedEnvironment config("XDG_CONFIG_HOME", "/lab/config");
        TScopedEnvironment home("HOME", "/lab/home");
        const TIniPlace place = ThisProgramsIniPlace("set.ini");
        EXPECT_EQ(place.ProgramPath, fs::read_symlink("/proc/self/exe").string());
        EXPECT_EQ(place.RequestedPath, "set.ini");
        EXPECT_EQ(place.ConfigHome, "/lab/config");
        EXPECT_EQ(place.Home, "/lab/home");
    }
    TScopedEnvironment config("XDG_CONFIG_HOME", nullptr);
    TScopedEnvironment home("HOME", nullptr);
    const TIniPlace place = ThisProgramsIniPlace({});
    EXPECT_EQ(place.ConfigHome, "");
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(place.Home, user->pw_dir);
}

// The rule as a user who may not write everywhere sees it.
std::string ChooseAsUnprivilegedUser(const TIniPlace& place)
{
    // When running as nobody fails there is no value, and the fallback text makes the comparison
    // fail with a readable message.
    return RunAsUnprivilegedUser([&] { return ChooseIniPath(place); }).value_or("(cannot run as nobody)");
}

TEST_F(IniPathChoiceTest, AReadOnlyProgramFolderSendsTheSettingsToTheConfigFolderUnlessAFileIsThere)
{
    // As root the test runs as nobody, who must be able to reach the temporary folder; if it
    // cannot, the real check cannot run.
    if (RunningAsRoot() && !EveryoneReaches(Folder))
        GTEST_SKIP() << "nobody cannot reach the temporary folder " << Folder;
    // The folder becomes 755 so nobody can enter it; rw is opened to everyone, while ro gets
    // lab.ini written before it is made read-only.
    fs::permissions(Folder,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec);
    fs::create_directory(Folder / "rw");
    fs::permissions(Folder / "rw", fs::perms::all);
    fs::create_directory(Folder / "ro");
    WriteBytes(PathOf("ro/lab.ini"), "[General]\n");
    fs::permissions(Folder / "ro",
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec);

    const auto place = [&](const std::string& program) { return TIniPlace{PathOf(program), {}, {}, "/home/lab"}; };
    EXPECT_EQ(ChooseAsUnprivilegedUser(place("rw/korvan")), PathOf("rw/korvan.ini"));
    EXPECT_EQ(ChooseAsUnprivilegedUser(place("ro/korvan")), "/home/lab/.config/korvan/korvan.ini");
    EXPECT_EQ(ChooseAsUnprivilegedUser(place("ro/lab")), PathOf("ro/lab.ini"));
    // The owner gets write access back so the temporary folder can be removed.
    fs::permissions(Folder / "ro", fs::perms::owner_all);
}

}  // namespace
