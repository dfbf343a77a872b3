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

// A file that is there but cannot be taken (a settings image of the wrong size) is kept, not
// overwritten by defaults later: it is renamed to "<name>.bad" ("<name>.bad2" ... when that is
// taken). Returns the new name, empty when it could not be moved.
QString SetFileAside(const QString &path);
// A settings image of a fixed size, which the program rewrites at exit. Whatever stands at the
// path and is not such an image (the wrong size, a FIFO or device, a symbolic link) is set aside
// as above, so neither the defaults written later nor the rename over a link take it away.
enum class TImageRead {
    Read,        // the image is in the buffer
    Missing,     // nothing at the path
    Unreadable,  // a regular file that cannot be read (no permission, an I/O error): left alone
    SetAside,    // not an image: set aside as .bad
};
// Reads exactly size bytes; with longerTaken a longer file gives its first size bytes (images
// that later versions extend at the end). The buffer is changed only for Read.
TImageRead ReadSettingsImage(const QString &path, void *buffer, qint64 size, bool longerTaken = false);
// The files set aside since the last call, each named once; for the message that tells the user.
QStringList TakeSetAsideFiles();
// Called after a file was set aside (on the thread that did it): the main window shows the list.
std::function<void()> &SetAsideNotice();
