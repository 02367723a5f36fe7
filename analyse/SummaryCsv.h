// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The summary of a batch: one record per recording, in the order the
// recordings were given, under a header of these columns. A field that does
// not apply to the mode, or to a recording that failed, is empty.
enum class TSummaryColumn : std::size_t {
    File,  // the recording as given
    Frames,  // frames analysed
    Mode,  // "tracking" or "hyperbola"
    D,  // the diffusion coefficient by maximum likelihood and its standard error,
    DError,  //   in the unit named next ("um^2/s" calibrated, else "px^2/frame")
    DUnit,
    N,  // the track points the estimate is over
    Lags,  // the MSD lags fitted
    X,  // the reduced localisation error of the MSD fit
    A,  // the hyperbola y = a / (x - R) + b of the last frame: a, b with
    AError,  //   their standard errors (empty below three points), the RMS
    B,  //   residual and the asymptote's column R, all in pixels
    BError,
    Rms,
    Asymptote,
    Error,  // why the recording failed; empty when it did not
    Count
};

inline constexpr std::array<const char*, std::size_t(TSummaryColumn::Count)> kSummaryColumnNames = {
    "file", "frames", "mode",    "D", "D_error", "D_unit", "N",         "lags",
    "x",    "a",      "a_error", "b", "b_error", "rms",    "asymptote", "error"};

struct TSummaryRow {
    std::array<std::string, std::size_t(TSummaryColumn::Count)> Fields;

    std::string& operator[](TSummaryColumn column) { return Fields[std::size_t(column)]; }
    const std::string& operator[](TSummaryColumn column) const { return Fields[std::size_t(column)]; }
};

// A field as RFC 4180 writes it: in double quotes, its quotes doubled, when it
// holds a comma, a quote or a line break; as it is otherwise.
std::string CsvField(std::string_view text);

// The whole file: the header and one record a row, each ended by CRLF.
std::string SummaryCsv(const std::vector<TSummaryRow>& rows);
