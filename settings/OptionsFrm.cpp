// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/OptionsFrm.h"
#include "platform/profile/CreateMissingFolders.h"
#include "platform/profile/IniProfile.h"
#include "settings/IniPathRule.h"
#include "settings/IniValueConversion.h"
#include <QLocale>
#include <filesystem>
#include <optional>
#include <set>
#include <utility>

// An empty value means no path is chosen yet; the next read or write fills it, so clearing it
// makes the store compute the path again.
std::string IniFileName;

namespace {

// A read returns at most this many bytes of a stored value.
constexpr std::size_t MaxValueLength = 2047;

// A UTF-8 continuation byte has its top two bits set to 10, which covers 0x80 to 0xBF.
bool IsUtf8Continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// A lead byte of a multi-byte character is 0xC0 or more; an ASCII byte (below 0x80) is neither a
// lead nor a continuation byte.
bool IsUtf8Lead(char c)
{
    return static_cast<unsigned char>(c) >= 0xC0;
}

// Cuts a long value to the read limit. A UTF-8 character that the limit would
// split is dropped whole, so the text stays valid.
std::string CutToReadLimit(std::string value)
{
    // A value of up to 2047 bytes is returned unchanged.
    if (value.size() <= MaxValueLength)
        return value;
    std::size_t length = MaxValueLength;
    // value[length] is the first byte that is cut off; only when it continues a character can the
    // last kept character be split.
    if (IsUtf8Continuation(value[length])) {
        std::size_t start = length;
        // Steps back over at most three continuation bytes, the most one character has. Example: a
        // lead at 2044 and continuations at 2045 to 2047 move start from 2047 to 2045, and the
        // lead found at 2044 makes length 2044.
        while (start > 0 && length - start < 3 && IsUtf8Continuation(value[start - 1]))
            --start;
        // If no lead byte comes before the run, the text is not UTF-8 there and the cut stays at
        // 2047 bytes.
        if (start > 0 && IsUtf8Lead(value[start - 1]))
            length = start - 1;
    }
    value.resize(length);
    return value;
}

// The one place that holds the store's state.
class TSettingsStore {
public:
    // A function-local static is built on the first call; every free function below shares this
    // one store.
    static TSettingsStore& Instance()
    {
        static TSettingsStore store;
        return store;
    }

    // ReadIniString falls back to its default only on an empty optional; a key stored empty comes
    // back as an empty string.
    std::optional<std::string> Read(const std::string& section, const std::string& key)
    {
        return Profile.ReadString(FileName(), section, key);
    }

    // The file's folder is made on the first write (for the user's own eyes
    // only, as configuration folders are).
    void Write(const std::string& section, const std::string& key, const std::string& value)
    {
        // A bare file name has an empty parent path; then no folder is made and the file goes to
        // the current folder.
        const std::filesystem::path folder = std::filesystem::path(FileName()).parent_path();
        if (!folder.empty())
            CreateMissingFolders(folder.string(), 0700);
        const TIniWriteResult result = Profile.WriteString(FileName(), section, key, value);
        // Only these two results reach the sink; any other failed write is dropped here.
        if (result == TIniWriteResult::ReadOnlyFile || result == TIniWriteResult::ReadOnlyFolder)
            TellOnce(result);
    }

    // Returns the previous sink, so a caller can put it back later.
    TIniNoticeSink SetNoticeSink(TIniNoticeSink sink) { return std::exchange(NoticeSink, std::move(sink)); }

    char DecimalSeparator()
    {
        // The locale is asked once, on the first use; SetDecimalSeparator called before that means
        // the locale is never asked.
        if (!Separator)
            Separator = LocaleDecimalSeparator();
        return *Separator;
    }

    void SetDecimalSeparator(char separator) { Separator = separator; }

private:
    static const std::string& FileName()
    {
        // Once it is set, by the program or here, the path is used as it stands.
        if (IniFileName.empty())
            IniFileName = IniPathForThisProgram();
        return IniFileName;
    }

    // A separator outside ASCII (some locales have one) cannot occur in the
    // single byte the conversion compares; those fall back to the point.
    static char LocaleDecimalSeparator()
    {
        const QString point = QLocale::system().decimalPoint();
        // A ',' separator gives ','; an empty, multi-character or non-ASCII separator gives '.'.
        return point.size() == 1 && point[0].unicode() < 0x80 ? static_cast<char>(point[0].unicode()) : '.';
    }

    void TellOnce(TIniWriteResult result)
    {
        // Told is keyed by path and cause, so one file can be reported once for the file and once
        // for its folder, and a new IniFileName is reported anew. Without a sink nothing is
        // recorded, so a sink installed later still hears of the first failure.
        if (!NoticeSink || !Told.emplace(FileName(), result).second)
            return;
        const std::filesystem::path file(FileName());
        // A bare file name has no folder part, so the message names "." instead.
        const std::string folder = file.parent_path().empty() ? "." : file.parent_path().string();
        NoticeSink(result == TIniWriteResult::ReadOnlyFile
                       ? "Настройки не сохраняются: файл " + file.string() + " только для чтения."
                       : "Настройки не сохраняются: в папке " + folder + " нельзя создавать файлы.");
    }

    TIniProfile Profile;
    // Empty until first asked for or set.
    std::optional<char> Separator;
    TIniNoticeSink NoticeSink;
    // The (file, cause) pairs already reported to the sink.
    std::set<std::pair<std::string, TIniWriteResult>> Told;
};

}  // namespace

std::string ReadIniString(const std::string& Section, const std::string& Key, const std::string& Default)
{
    std::optional<std::string> value = TSettingsStore::Instance().Read(Section, Key);
    // Only stored values are cut to the read limit; Default is returned as given.
    return value ? CutToReadLimit(std::move(*value)) : Default;
}

int32_t ReadIniInt(const std::string& Section, const std::string& Key, int32_t Default)
{
    // A missing key reads as empty text, which goes through IniTextToInt like any other text;
    // Default is taken whenever that conversion yields nothing.
    return IniTextToInt(ReadIniString(Section, Key, {})).value_or(Default);
}

bool ReadIniBool(const std::string& Section, const std::string& Key, bool Default)
{
    // Only the low byte decides: "256" reads as false and "257" as true, and -1, taken as
    // unsigned, reads as true. Default becomes 1 or 0 for the integer read.
    const auto value = static_cast<uint32_t>(ReadIniInt(Section, Key, Default ? 1 : 0));
    return (value & 0xFF) != 0;
}

long double ReadIniFloat(const std::string& Section, const std::string& Key, long double Default)
{
    // The first float read is what makes the store ask the locale, unless a separator was set
    // first.
    const char separator = TSettingsStore::Instance().DecimalSeparator();
    return IniTextToFloat(ReadIniString(Section, Key, {}), separator).value_or(Default);
}

void WriteIniString(const std::string& Section, const std::string& Key, const std::string& Value)
{
    TSettingsStore::Instance().Write(Section, Key, Value);
}

TIniNoticeSink SetIniNoticeSink(TIniNoticeSink sink)
{
    return TSettingsStore::Instance().SetNoticeSink(std::move(sink));
}

char IniDecimalSeparator()
{
    return TSettingsStore::Instance().DecimalSeparator();
}

void SetIniDecimalSeparator(char separator)
{
    TSettingsStore::Instance().SetDecimalSeparator(separator);
}
