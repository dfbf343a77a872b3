#pragma once
// Whole-file writes go to a temporary file beside the target that is then renamed over it,
// so a crash never leaves a half-written settings file or image, and a write that fails part
// way (a full disk) keeps the old file and reports false.
#include <QByteArray>
#include <QString>

// sync: the bytes reach the disk before the rename (settings and images); a file rewritten for
// every result (the sample CSV file) skips it.
// A file marked private (MarkFilePrivate) is written readable and writable by its owner only
// (0600), also when an older file had a wider mode; any other file keeps the mode it had.
bool WriteFileAtomically(const QString &path, const QByteArray &bytes, bool sync = true);
// Marks a file that holds a secret (the password digest): every later write makes it 0600.
void MarkFilePrivate(const QString &path);
bool IsFilePrivate(const QString &path);
// The whole of a regular file; false (bytes untouched) for a missing or unreadable file and for
// anything that is not a regular file (a FIFO or device fails at once instead of blocking).
bool ReadFileBytes(const QString &path, QByteArray *bytes);
// At most n bytes from the start of a regular file into buffer; the count read, or -1 for a
// missing or unreadable file and for anything that is not a regular file.
qint64 ReadFileHead(const QString &path, char *buffer, qint64 n);
