#pragma once
// Whole-file writes go to a temporary file beside the target that is then renamed over it,
// so a crash never leaves a half-written settings file or image.
#include <QByteArray>
#include <QString>

bool WriteFileAtomically(const QString &path, const QByteArray &bytes);
bool ReadFileBytes(const QString &path, QByteArray *bytes);
