#pragma once
// Tool tables (.tlst) and motor type files: text files in the folder ToolTable beside the program
// (tool tables also in its sub-folders). Reading a tool table yields a whole tool record apart
// from the override fields. These are the entry points other subsystems call (the program
// editor, wizard, check and simulation pick and load tool tables through them); none keeps state.
//
// Line rules of both kinds of file: lines end at CR LF, LF or CR; lines shorter than 20
// characters or starting with ";" are skipped; the others are comma text (TUtils::GetField),
// field 0 the key (compared exactly, case included), field 1 the value; the later line wins.
//
// Names: a tool table's name is its path below ToolTable with "/" between folders
// ("Sub/TYPE-A.tlst"); a name stored with "\" reads the same.
#include "ToolRecords.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace ToolTables {
// The folder ToolTable beside the program (no trailing "/").
QString Folder();
}

// Searches folder and its sub-folders (depth first, sub-folders in name order, those starting
// with "." left out) for "<toolTypeName>.tlst": in each folder an exact file name first, else one
// that differs only in case (an exact name anywhere in the tree wins over a case variant). True
// with the name relative to folder, "/" between its parts.
bool FindToolTableFile(const QString &folder, const QString &toolTypeName, QString &name);

// The tool table of a tool type into the record: true when found and read. Not found: false and
// the record untouched. Found but unreadable: what ReadToolTableFile leaves, and false.
bool LoadToolTable(const QString &toolTypeName, STTOOLDATA &tool);

// Reads one tool table and its motor type file. The record is cleared first; Encoder_Pulse =
// enc_base_reso x enc_magnify (0 when the motor file failed). False when the table cannot be
// loaded, names no motor type file or that file cannot be loaded. badKeys (optional): keys
// whose value could not be taken (a coefficient out of range).
bool ReadToolTableFile(const QString &path, STTOOLDATA &tool, QStringList *badKeys = nullptr);

// Reads a motor type file (name relative to the ToolTable folder, no search, no extension
// added) into the motor part (cleared first) and Motor_EEPROM_pos. False when it cannot be loaded.
bool ReadMotorTypeFile(const QString &fileName, STTOOLDATA &tool);

// The file dialog of a tool table pick: start folder, returns the chosen path or empty (cancel).
using TToolTableDialog = std::function<QString(const QString &startFolder)>;
// Set by the windows (and tests); empty = every pick is cancelled.
TToolTableDialog &ToolTableDialogSeam();

// Lets the user pick a tool table and reads it: 0 read, 1 cancelled, 2 unreadable (then neither
// name nor record changes). name: the name below ToolTable, "0" outside any ToolTable folder.
int SelectToolTable(QString *name, STTOOLDATA *tool, QStringList *badKeys = nullptr);

// The name below "ToolTable/" of a path (backslashes read as "/"); "0" when there is none.
QString ToolTableName(const QString &path);

// Loads a text file's lines (CR LF, LF or CR); false when it cannot be read.
bool LoadToolTextLines(const QString &path, QStringList &lines);
