#pragma once
// Whole-file writes go to a temporary file beside the target that is then renamed over it,
// so a crash never leaves a half-written settings file or image, and a write that fails part
// way (a full disk) keeps the old file and reports false.
#include <QByteArray>
#include <QString>

// sync: the bytes reach the disk before the rename (settings and images); a file rewritten for
// every result (the sample CSV file) skips it.
bool WriteFileAtomically(const QString &path, const QByteArray &bytes, bool sync = true);
bool ReadFileBytes(const QString &path, QByteArray *bytes);
