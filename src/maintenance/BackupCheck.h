#pragma once
// The check of a backup image against the image a unit holds now: every differing word goes to
// the address file, and the differences are counted per named range of BackupCheck.dls (the
// disagreement list shows the ranges with counts).
#include "BackupImage.h"
#include "Progress.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace Backup {

// One line of BackupCheck.dls: First (the R number, -1 when malformed) up to but not including
// First + Count; Ignore != 0: differences inside are not counted.
struct TCheckRange {
    int64_t First = -1;
    int64_t Count = 0;
    int Ignore = 0;
    QString Name;
    bool Contains(int64_t number) const { return First >= 0 && Count > 0 && number >= First && number < First + Count; }
};
std::vector<TCheckRange> ParseCheckRanges(const QStringList &lines);
// The file's lines as a line list holds them (a last line break starts no further line).
// False for a missing or unreadable file.
bool ReadCheckLines(const QString &path, QStringList *lines);

struct TCheckOutcome {
    bool agree = true;          // no counted difference
    QStringList results;        // "\"name\",count" for every range with a count, in file order
    QStringList addresses;      // "ADDRESS,FILE,FROM", then "R%06d,%04X,%04X" per differing word
    int compared = 0;           // words compared before the end or Cancel
    bool cancelled = false;
    bool definitionMissing = false;
};

// Compares image (the backup) with unit word by word, one progress step per word and Cancel
// seen before every word. definitionFile: a missing or unreadable file counts every difference
// under one line naming it (the check must not report agreement it has not looked at); a
// readable empty file counts nothing. addressFile: written whole at the end (failure ignored);
// empty writes nothing.
TCheckOutcome CompareImages(IProgress &progress, const QString &definitionFile, const STBACKUPIMAGE &unit,
                            const STBACKUPIMAGE &image, const QString &addressFile);
// The window's form: results replaced, true when no counted difference was found.
bool CompareBackupImage(IProgress &progress, const QString &definitionFile, const STBACKUPIMAGE &unit,
                        const STBACKUPIMAGE &image, QStringList &results, const QString &addressFile);

// The name and count of a result line, as the list shows them.
QString ResultName(const QString &line);
int ResultCount(const QString &line);

} // namespace Backup
