// SPDX-License-Identifier: GPL-3.0-or-later
// A settings file of any bytes: every key in it reads through the settings
// store (as text, number, flag), then one write; every other key must read as
// before, and the written one as written (or the file stays as it was).
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "FuzzInput.h"
#include "FuzzTargets.h"
#include "platform/profile/IniParser.h"
#include "settings/OptionsFrm.h"

namespace {

struct TKeyValue {
    std::string Section, Key, Value;
};

std::vector<TKeyValue> KeysOf(const std::string& text)
{
    std::vector<TKeyValue> keys;
    for (const auto& [section, contents] : ParseIni(text).Sections)
        for (const auto& [key, value] : contents.Keys)
            keys.push_back({section, key, value.Value});
    return keys;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

const std::string WrittenValues[] = {"1", "", " padded ", "\"quoted\"", "a=b;c", "\xD0\x9F"};

// Picks what to write: an existing key, a new key in an existing section, or a new section.
TKeyValue ChooseWrite(TFuzzInput& input, const std::vector<TKeyValue>& keys)
{
    const uint8_t choice = input.Byte();
    const std::string& value = WrittenValues[choice % std::size(WrittenValues)];
    if (keys.empty() || choice % 3 == 2)
        return {"Fuzz", "Key", value};
    const TKeyValue& existing = keys[input.Below(uint32_t(keys.size()))];
    return {existing.Section, choice % 3 == 0 ? existing.Key : "NewKey", value};
}

}  // namespace

void FuzzSettingsFile(const uint8_t* data, size_t size)
{
    static int serial = 0;
    TFuzzInput input(data, size);
    const uint8_t writeChoice = input.Byte();
    const std::string before = input.Rest();
    // A new name each time: the store's cache must never see an older file.
    const std::string path = FuzzScratchFolder() + "/settings" + std::to_string(serial++) + ".ini";
    std::ofstream(path, std::ios::binary).write(before.data(), std::streamsize(before.size()));
    IniFileName = path;

    const std::vector<TKeyValue> keys = KeysOf(before);
    for (const TKeyValue& k : keys) {
        if (ReadIniString(k.Section, k.Key, "\x01") != k.Value)
            FuzzFinding("the store reads " + k.Section + "/" + k.Key + " otherwise than the parser");
        ReadIniInt(k.Section, k.Key, 0);
        ReadIniBool(k.Section, k.Key, false);
        ReadIniFloat(k.Section, k.Key, 0);
    }

    TFuzzInput choice(&writeChoice, 1);
    const TKeyValue write = ChooseWrite(choice, keys);
    WriteIniString(write.Section, write.Key, write.Value);
    const std::string after = ReadFile(path);
    const TIniDocument document = ParseIni(after);
    const TIniKey* written = document.FindKey(write.Section, write.Key);
    if (after != before && (written == nullptr || written->Value != write.Value))
        FuzzFinding("the written key " + write.Section + "/" + write.Key + " does not read back");
    for (const TKeyValue& k : keys) {
        if (TIniNameLess{}(k.Section, write.Section) == TIniNameLess{}(write.Section, k.Section) &&
            TIniNameLess{}(k.Key, write.Key) == TIniNameLess{}(write.Key, k.Key))
            continue;  // the written key itself
        const TIniKey* kept = document.FindKey(k.Section, k.Key);
        if (kept == nullptr || kept->Value != k.Value)
            FuzzFinding("writing " + write.Section + "/" + write.Key + " changed " + k.Section + "/" + k.Key);
    }
    std::filesystem::remove(path);
}
