// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>

// A fresh folder per test, removed afterwards, with byte-exact file helpers.
class TTempFolderTest : public testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return (Folder / name).string(); }

    static void WriteBytes(const std::string& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good()) << path;
    }

    static std::string ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Root ignores file permissions, so permission tests cannot fail for it.
    static bool RunningAsRoot() { return ::geteuid() == 0; }

    QTemporaryDir TempDir;
    std::filesystem::path Folder{TempDir.path().toStdString()};
};
