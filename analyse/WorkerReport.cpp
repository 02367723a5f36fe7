// SPDX-License-Identifier: GPL-3.0-or-later
#include "analyse/WorkerReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Each line starts with one of these prefixes, which the readers below test and strip; the
// trailing space belongs to the prefix, so sizeof minus one (the terminating null) is its length.
constexpr char kProgress[] = "frames ";
constexpr char kOutcome[] = "outcome ";

}  // namespace

// Example: 12 done of 300 gives "frames 12 300" and a newline.
std::string ProgressLine(const TWorkerProgress& progress)
{
    return kProgress + std::to_string(progress.Done) + ' ' + std::to_string(progress.Total) + '\n';
}

// The outcome as one line of compact JSON, which keeps any character of a
// field (a file name's line break too) inside the line.
std::string OutcomeLine(const TAnalysisOutcome& outcome)
{
    QJsonArray fields;
    for (const std::string& field : outcome.Row.Fields)
        fields.append(QString::fromStdString(field));
    const TStepTimes& t = outcome.Times;
    // The times go in the fixed order Decode, Frame, Mode, Loop, Rest, which ReadOutcomeLine reads
    // back by position.
    const QJsonObject object{{"row", fields}, {"times", QJsonArray{t.Decode, t.Frame, t.Mode, t.Loop, t.Rest}}};
    return kOutcome + QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + '\n';
}

std::optional<TWorkerProgress> ReadProgressLine(const QByteArray& line)
{
    if (!line.startsWith(kProgress))
        return std::nullopt;
    // After the prefix, the rest must split on single spaces into exactly two integers; any other
    // shape, or a number toLongLong rejects, gives nothing.
    const QList<QByteArray> numbers = line.mid(qsizetype(sizeof kProgress - 1)).split(' ');
    bool done = false, total = false;
    TWorkerProgress progress;
    if (numbers.size() == 2) {
        progress.Done = numbers[0].toLongLong(&done);
        progress.Total = numbers[1].toLongLong(&total);
    }
    return done && total ? std::optional(progress) : std::nullopt;
}

std::optional<TAnalysisOutcome> ReadOutcomeLine(const QByteArray& line)
{
    if (!line.startsWith(kOutcome))
        return std::nullopt;
    // Text that is not a JSON object gives an empty object, so both arrays come out empty and the
    // size check below rejects the line.
    const QJsonObject object = QJsonDocument::fromJson(line.mid(qsizetype(sizeof kOutcome - 1))).object();
    const QJsonArray fields = object.value("row").toArray();
    const QJsonArray times = object.value("times").toArray();
    TAnalysisOutcome outcome;
    if (fields.size() != qsizetype(outcome.Row.Fields.size()) || times.size() != 5)
        return std::nullopt;
    for (qsizetype i = 0; i < fields.size(); ++i)
        outcome.Row.Fields[size_t(i)] = fields[i].toString().toStdString();
    outcome.Times = {times[0].toDouble(), times[1].toDouble(), times[2].toDouble(), times[3].toDouble(),
                     times[4].toDouble()};
    return outcome;
}
