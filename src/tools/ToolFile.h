#pragma once
// The tool file (.dtl): an INI text file with one section per group of the tool record and one
// key per named field, in record order. Also the decimal text of the load-correction coefficients.
#include "ToolRecords.h"

#include <QString>
#include <QStringList>

#include <cstdint>

struct TToolField;

// Direction 0 parses text into (digits, decimals): "1.25" gives (125, 2), "-0.5" (-5, 1), "12"
// (12, 0). Direction 1 builds text from them with exactly `decimals` digits after the point.
// False, with (0, 0) or the text "0", when the digits do not fit 16 bits, the decimals are
// outside 0..15 or the text is no number: a coefficient is never sent cut to its low bits.
bool ConvertDecimalText(QString &text, int16_t &digits, int direction, int16_t &decimals);

// Reads a tool file into the record, cleared first; a missing file or key reads as 0 (texts as
// empty). Always true. badKeys (optional) gets the keys whose value was there but could not be
// taken (a coefficient out of range), so a window can name them.
bool ReadToolFile(const QString &fileName, STTOOLDATA &tool, QStringList *badKeys = nullptr);
// A tool file is a few hundred short lines; anything larger is not one.
constexpr qint64 kToolFileMaxBytes = 1 << 20;
// Why a tool file is not one to send to a unit, in words for the user; empty when it is. It must
// be a readable regular file of at most kToolFileMaxBytes, name a tool type and carry every key
// of its sections, each numeric key with a number (a coefficient that does not fit is read as 0
// and named through ReadToolFile's badKeys instead). ReadToolFile reads anything (a
// missing key as 0); this is what stands between such a record and a unit.
QString ToolFileProblem(const QString &fileName);
// The same from the file's bytes.
bool ReadToolFileBytes(const QByteArray &bytes, STTOOLDATA &tool, QStringList *badKeys = nullptr);
// Writes the record's keys into the file, keeping its other lines; false when it could not be
// written (the file is then as it was).
bool WriteToolFile(const QString &fileName, const STTOOLDATA &tool);
// A field's value as the tool file writes it.
QString ToolFileText(const STTOOLDATA &tool, const TToolField &field);
