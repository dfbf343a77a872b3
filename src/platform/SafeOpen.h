#pragma once
// The one way every reader opens a file: regular files only, opened without waiting. A FIFO or a
// device put where a settings file, image or data file belongs would otherwise block the reader
// (a receive thread, the GUI thread) until someone writes to it, or never end.
#include <QString>
#include <QStringList>

#include <functional>

class QFile;

// A descriptor of the regular file open for reading, or -1 (missing, unreadable, not a regular
// file). *size gets its size when given. The caller closes it.
int OpenRegularFileForReading(const QString &path, qint64 *size = nullptr);
// The same for a QFile: opened read-only over that descriptor (closed with the QFile). False,
// and the QFile left closed, for anything but a readable regular file.
bool OpenForReading(QFile &file, const QString &path);

// Why a file cannot be taken as the file a command was given, in words for the user: "no such
// file", "not a regular file", "empty", "too large (N bytes, at most M)", "cannot be read"; empty
// when it is a readable regular file of 1..maxBytes bytes. Follows a link as a reader would.
QString ReadableFileProblem(const QString &path, qint64 maxBytes);

// A file that is there but cannot be taken (a settings image of the wrong size) is kept, not
// overwritten by defaults later: it is renamed to "<name>.bad" ("<name>.bad2" ... when that is
// taken). Returns the new name, empty when it could not be moved.
QString SetFileAside(const QString &path);
// The files set aside since the last call, each named once; for the message that tells the user.
QStringList TakeSetAsideFiles();
// Called after a file was set aside (on the thread that did it): the main window shows the list.
std::function<void()> &SetAsideNotice();
