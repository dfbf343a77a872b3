#pragma once
// Program files (.dpg: the rows), comment files (.dpc: the comment column) and the clipboard
// text of copied rows, over the rows of a program. Lines end with CR LF; files are read and
// written whole (writes through a temporary file, so a failed write keeps the old file).
#include "ProgramRows.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace ProgramFiles {
inline const QString ProgramHeader = QStringLiteral("<SP_Program_Header>");
inline const QString CommentHeader = QStringLiteral("<SP_Program_Comment>");
inline const QString ClipboardHeader = QStringLiteral("VMKProgramData");
}

// The editor's choices the program file keeps beside the rows.
struct TProgramFileHeader {
    int unitIndex = -1;         // SP No. item: 0 "Select", 1..32 a unit, -1 none
    int programIndex = -1;      // Prg No. item: 0..30 for programs 1..31, -1 none
    QString toolTypeName;
};

// One field of a row line: quoted when it holds a blank, a control character, a comma or a
// quote; an empty field stays empty (so an empty row is six commas).
QString ProgramField(const QString &text);
// The comma text of a row's seven cells.
QString ProgramRowLine(const IProgramRows &rows, int row);

// Reads a program file (.dpg) or a comment file (.dpc), chosen by the extension without regard
// to case. True when the whole file was read. Another extension, a wrong first line or an
// unreadable file: false with nothing changed. A program file that ends early loads the rows it
// has and gives false. header: set from line 2 of a program file (unitIndex is not read).
bool LoadProgramFile(const QString &path, IProgramRows &rows, TProgramFileHeader *header);
// The same reading of a file's bytes (commentFile: a .dpc file).
bool ReadProgramFileBytes(const QByteArray &bytes, bool commentFile, IProgramRows &rows, TProgramFileHeader *header);
// Writes the program file when the path ends in .dpg, and always the comment file: the path
// itself when it ends in .dpc, else beside it with the extension .dpc. True when every write
// succeeded.
bool SaveProgramFile(const QString &path, const IProgramRows &rows, const TProgramFileHeader &header);
// The file's bytes as SaveProgramFile writes them.
QByteArray ProgramFileBytes(const IProgramRows &rows, const TProgramFileHeader &header);
QByteArray CommentFileBytes(const IProgramRows &rows);

// Lines of a text as the files are read: split at CR LF, LF or CR; a last line end adds no line.
QStringList ProgramTextLines(const QString &text);

// The clipboard text of rows first..last (either order).
QString ProgramClipboardText(const IProgramRows &rows, int first, int last);
// Moves the rows below first..last up over them and empties as many rows at the end.
void RemoveProgramRows(IProgramRows &rows, int first, int last);
// Pastes clipboard text from row on (insert: the rows from there move down first, rows pushed
// below the last are lost). The rows written, in order; none when the text is not program
// rows. Only lines ended by a line end are pasted.
QVector<int> PasteProgramRows(IProgramRows &rows, const QString &text, int row, bool insert);

// The folder a program of that tool type is saved in: "Program/<name>" below folder, the name
// made a single folder name (separators, characters no folder name holds, "", "." and ".."
// become "_"). Not created.
QString ProgramToolFolder(const QString &folder, const QString &toolTypeName);
// The same folder name alone.
QString ProgramToolFolderName(const QString &toolTypeName);
