#pragma once
// The folder "beside the program": settings, text tables, Forms.din and data folders are all
// reached through here. The executable's folder by default; tests point it at a temporary one.
#include <QString>

namespace ProgramFolder {
QString Path();                              // without a trailing "/"
void SetPath(const QString &folder);         // empty restores the executable's folder
QString File(const QString &name);           // Path() + "/" + name
QString ProgramBaseName();                   // the program's file name without extension
void SetProgramBaseName(const QString &name);
}
