#pragma once
// Whole-file writes go to a temporary file beside the target that is then renamed over it,
// so a crash never leaves a half-written settings file or image, and a write that fails part
// way (a full disk) keeps the old file and reports false.
#include "SafeOpen.h"

#include <QByteArray>
#include <QString>

// sync: the bytes reach the disk before the rename (settings and images); a file rewritten for
// every result (the sample CSV file) skips it.
// The rename replaces the path itself: a symbolic link there becomes a regular file holding the
// bytes, and the file it pointed to is never touched (nor its mode taken). A folder is refused.
// A file marked private (MarkFilePrivate) is written readable and writable by its owner only
// (0600), also when an older file had a wider mode; any other file keeps the mode it had.
bool WriteFileAtomically(const QString &path, const QByteArray &bytes, bool sync = true,
                         TFileFault *fault = nullptr);
// Marks a file that holds a secret (the password digest): every later write makes it 0600.
void MarkFilePrivate(const QString &path);
bool IsFilePrivate(const QString &path);
// The one way to write into a file in place (appending lines to a CSV file, rewriting a block of
// a fixed-size file): a descriptor open for writing (created when missing), or -1 with the
// reason. Only a regular file is taken: never through a symbolic link, and a FIFO or device
// is refused at once instead of blocking the writer. The caller closes it.
int OpenRegularFileForWriting(const QString &path, bool append, TFileFault *fault = nullptr);
// The whole of a regular file of at most maxBytes (kUnboundedRead: any size); false (bytes
// untouched) for a missing or unreadable file, a larger one and anything that is not a regular
// file (a FIFO or device fails at once instead of blocking). *fault gets the reason.
bool ReadFileBytes(const QString &path, QByteArray *bytes, qint64 maxBytes = kDefaultReadLimit,
                   TFileFault *fault = nullptr);
// At most n bytes from the start of a regular file into buffer; the count read, or -1 for a
// missing or unreadable file and for anything that is not a regular file.
qint64 ReadFileHead(const QString &path, char *buffer, qint64 n);
