#pragma once
// A temporary program folder for one test; the provider points back at the default afterwards.
#include "ProgramFolder.h"

#include <QTemporaryDir>

class TempProgramFolder {
public:
    TempProgramFolder() { ProgramFolder::SetPath(dir_.path()); }
    ~TempProgramFolder() { ProgramFolder::SetPath(QString()); }
    QString Path() const { return dir_.path(); }
    QString File(const QString &name) const { return dir_.path() + QLatin1Char('/') + name; }

private:
    QTemporaryDir dir_;
};
