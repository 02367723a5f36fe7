// SPDX-License-Identifier: GPL-3.0-or-later
// Replays every input of the fuzz corpus (corpus/<harness>/) through its
// harness, so that each fault the fuzzers found stays mended.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "FuzzTargets.h"

namespace {

namespace fs = std::filesystem;

using THarness = void (*)(const uint8_t*, size_t);

const std::map<std::string, THarness> kHarnesses = {
#ifdef KORVAN_FUZZ_RECORDINGS
    {"video", FuzzVideoFile}, {"tiff", FuzzTiffStack}, {"folder", FuzzPictureFolder}};
#else
    {"settings", FuzzSettingsFile}, {"image", FuzzImageFile}, {"graph", FuzzGraph}, {"raster", FuzzRaster}};
#endif

struct TCorpusInput {
    std::string Harness;
    fs::path File;
};

void PrintTo(const TCorpusInput& input, std::ostream* out)
{
    *out << input.File.string();
}

std::vector<TCorpusInput> CorpusInputs()
{
    std::vector<TCorpusInput> inputs;
    for (const auto& [name, harness] : kHarnesses)
        for (const auto& entry : fs::directory_iterator(fs::path(KORVAN_FUZZ_CORPUS) / name))
            inputs.push_back({name, entry.path()});
    std::sort(inputs.begin(), inputs.end(),
              [](const TCorpusInput& a, const TCorpusInput& b) { return a.File < b.File; });
    return inputs;
}

class FuzzCorpus : public testing::TestWithParam<TCorpusInput> {};

TEST_P(FuzzCorpus, Replays)
{
    std::ifstream in(GetParam().File, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    kHarnesses.at(GetParam().Harness)(bytes.data(), bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Corpus, FuzzCorpus, testing::ValuesIn(CorpusInputs()),
                         [](const testing::TestParamInfo<TCorpusInput>& info) {
                             std::string name = info.param.Harness + "_" + info.param.File.filename().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

}  // namespace
