// SPDX-License-Identifier: GPL-3.0-or-later
// A file gathered in aligned pieces and written past the page cache: after
// every Sync it holds exactly the bytes written, wherever they went, with
// O_DIRECT and without.
#include "platform/capture/recording/TStagedFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr size_t kStage = TStagedFile::kStageBytes;

// One step: write `Size` bytes at `At` (-1: at the end), or Sync.
struct TStep {
    int64_t At;
    size_t Size;
    bool Sync;
};

// clang-format off
const TStep kSteps[] = {
    {-1, 37, false},                  // a header, less than a block
    {-1, 5000, true},                 // over the first block; the partial one through the cache
    {-1, kStage - 100, false},        // fills the first gathering almost
    {-1, 300, false},                 // and over it: one whole gathering written
    {8, 4, false},                    // a header field rewritten before the gathered bytes
    {-1, 3 * kStage + 17, true},      // several gatherings in one write
    {-1, 1, false},
    {-40, 10, false},                 // inside the gathered bytes (At below 0: from the end)
    {-1, 4096 * 3, true},
    {-1, 0, true},
    {100, kStage, false},             // a long rewrite from far back, over gathered bytes
    {-1, 999, true},
};
// clang-format on

std::vector<uint8_t> Bytes(size_t size, int salt)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t((i * 131 + size_t(salt) * 17 + (i >> 9)) & 0xFF);
    return bytes;
}

std::vector<uint8_t> FileBytes(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

// Runs the steps against a copy in memory; after each Sync the file is the copy.
void WriteTheSteps(bool direct, const std::vector<TStep>& steps)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath("take.bin");
    TStagedFile file;
    ASSERT_EQ(file.Open(name.toStdString(), direct), 0);
    std::vector<uint8_t> expected;
    int salt = 0;
    for (const TStep& step : steps) {
        if (step.Size > 0 || !step.Sync) {
            const int64_t at = step.At == -1 ? int64_t(expected.size())
                : step.At < 0                ? int64_t(expected.size()) + step.At
                                             : step.At;
            const std::vector<uint8_t> bytes = Bytes(step.Size, ++salt);
            ASSERT_EQ(file.Write(bytes.data(), bytes.size(), at), 0) << "step " << salt;
            expected.resize(std::max(expected.size(), size_t(at) + bytes.size()));
            std::copy(bytes.begin(), bytes.end(), expected.begin() + at);
            EXPECT_EQ(file.Size(), int64_t(expected.size())) << "step " << salt;
        }
        if (step.Sync) {
            ASSERT_EQ(file.Sync(), 0);
            EXPECT_TRUE(FileBytes(name) == expected) << "after the Sync of step " << salt;
        }
    }
    ASSERT_EQ(file.Sync(), 0);
    EXPECT_TRUE(FileBytes(name) == expected);
}

TEST(StagedFile, HoldsEveryByteWrittenAfterEachSync)
{
    const std::vector<TStep> steps(std::begin(kSteps), std::end(kSteps));
    for (const bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "O_DIRECT" : "through the cache");
        WriteTheSteps(direct, steps);
    }
}

// A write past the end leaves a gap of zeros, and the writes after it still land.
TEST(StagedFile, AWritePastTheEndLeavesZerosBetween)
{
    WriteTheSteps(true, {{-1, 5000, false}, {kStage + 10, 20, true}, {-1, kStage, false}, {3, 3, true}});
}

}  // namespace
