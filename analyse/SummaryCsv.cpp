// SPDX-License-Identifier: GPL-3.0-or-later
#include "analyse/SummaryCsv.h"

namespace {

constexpr char kEnd[] = "\r\n";

// Puts commas between the fields but never before the first, and ends the record with CRLF; both
// the header's C strings and a row's strings reach CsvField as string_view.
template <class Fields>
void AppendRecord(std::string& out, const Fields& fields)
{
    bool first = true;
    for (const auto& field : fields) {
        if (!first)
            out += ',';
        first = false;
        out += CsvField(field);
    }
    out += kEnd;
}

}  // namespace

std::string CsvField(std::string_view text)
{
    // Example: a,b gives "a,b" and say "hi" gives "say ""hi"""; empty text comes back empty.
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string SummaryCsv(const std::vector<TSummaryRow>& rows)
{
    std::string out;
    AppendRecord(out, kSummaryColumnNames);
    for (const TSummaryRow& row : rows)
        AppendRecord(out, row.Fields);
    return out;
}
