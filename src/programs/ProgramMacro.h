#pragma once
// Macros: small files of ready-made editor rows (Macro/*.dmc) whose cells may hold placeholders
// "@Name", "@Name+offset" or "@Name-offset" for the values the macro dialog asks for.
#include "Keypad.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>

class TProgramEditorModel;

// The value fields of the macro dialog, in the order of their keypad table.
namespace MacroField {
constexpr int Spd = 0, Str = 1, Loa = 2, Tim = 3, Pio = 4, Sta = 5, Err = 6;
constexpr int Count = 7;
}
// "Spd", "Str" ... by field.
QString MacroFieldName(int field);
// The field's keypad range (Sta and Err share the tag range); loadUnit: the settings' load unit.
STKEYRANGE MacroKeyRange(int field, const QString &loadUnit);

// The macro files of a folder, sorted by name (full paths).
QStringList MacroFiles(const QString &folder);

// A macro's rows, seven cells each (field 0 into cell 0 and so on).
using TMacroRows = QVector<QStringList>;
// The rows of a macro file; an unreadable file gives none.
TMacroRows ReadMacroFile(const QString &path);

// True when the cell holds the placeholder of that field: it has an "@" and its characters from
// the second on start with the field's name.
bool MacroCellHasField(const QString &cell, int field);
// The fields whose placeholders occur in columns 1 to 6.
std::array<bool, MacroField::Count> UsedMacroFields(const TMacroRows &rows);
// A placeholder filled with a typed value: the typed text, or value plus / minus the offset with
// as many decimals as the cell has after its "." (1 or 2; other counts: none).
QString ApplyMacroValue(const QString &cell, const QString &typed);
// Every placeholder of columns 1 to 6 filled: columns 1 and 5 take the value, the others "#" + value.
void FillMacroRows(TMacroRows &rows, const std::array<QString, MacroField::Count> &values);
// Opens as many rows at row as the macro has (each an Insert with its undo copy) and copies the
// macro rows in with the macro mark; rows past the last step row are dropped.
void InsertMacroRows(TProgramEditorModel &model, int row, const TMacroRows &rows);
