#pragma once
// The day database files the collection is writing now. The data-file tools delete an existing
// target before they write it anew, so they refuse these as targets: a join or a conversion into
// the collection's file would delete that day's results while collection goes on. The program
// host sets the source; without one no file is refused.
#include <QString>
#include <QStringList>

class ICollectionDayFiles {
public:
    virtual ~ICollectionDayFiles() = default;
    // Paths of the files collection writes or is about to write.
    virtual QStringList CollectionDayFiles() = 0;
};

namespace CollectionDayFiles {
void Set(ICollectionDayFiles *source);      // null: none
ICollectionDayFiles *Source();
// True when path names one of the source's files (the same file by its resolved path, or the
// same path where the file does not exist yet).
bool Contains(const QString &path);
// Two paths naming the same file.
bool SameFile(const QString &a, const QString &b);
}
