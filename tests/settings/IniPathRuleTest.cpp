#include "settings/IniPathRule.h"
#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(IniPathRule, ReplacesTheFileNamesExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/lab/lab.exe", "/opt/lab/lab.ini"},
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

TEST(IniPathRule, TheRunningProgramsFileLiesBesideIt)
{
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(IniPathForThisProgram(), (program.parent_path() / program.stem()).string() + ".ini");
}

} // namespace
