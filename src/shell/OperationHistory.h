#pragma once
// OperationHistory.txt beside the program: one line per operation that changed a unit, the
// newest 500 kept, oldest first. Each line is four quoted fields of comma text (quotes inside a
// field doubled), so the history window reads every line back whole.
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace OperationHistory {

constexpr int kMaxLines = 500;

QString FilePath();
// The keyword's text from section DBase of Language.dls, or the keyword itself.
QString OperationText(const QString &keyword);
// "%02d" of the unit, "--" for 0.
QString UnitText(int unit);
// The four fields as one line.
QString Line(const QString &when, const QString &displayText, const QString &unitText,
             const QString &operationText);
// Reads the file, keeps the newest 499 lines, appends the line and rewrites the file through a
// temporary file. False when the file could not be written.
bool Append(const QString &line);
// The file's lines (none for a missing file).
QStringList ReadLines();

} // namespace OperationHistory
