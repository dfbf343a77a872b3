#pragma once
// The one way every reader opens a file: regular files only, opened without waiting. A FIFO or a
// device put where a settings file, image or data file belongs would otherwise block the reader
// (a receive thread, the GUI thread) until someone writes to it, or never end.
#include <QString>
#include <QStringList>

#include <functional>

class QFile;

// Why a file could not be taken; FileFaultText names it for the user.
enum class TFileFault { None, Missing, Unreadable, Unwritable, NotRegular, TooLarge, Empty };

// Size bounds by kind of file: a reader refuses a larger file at once instead of reading it
// whole (a sparse file of a gigabyte would hold a window or a tool for a minute). A fixed-size
// image is bounded by its own size at its reader.
// Text and list files: programs, tables, settings lists, memo lists, CSV tables read back.
constexpr qint64 kTextFileLimit = qint64(4) << 20;
// Pictures: menu icons and work pictures.
constexpr qint64 kPictureFileLimit = qint64(16) << 20;
// A reader that names no bound of its own.
constexpr qint64 kDefaultReadLimit = qint64(64) << 20;
// Day databases and old data files grow all day; only the disk bounds them.
constexpr qint64 kUnboundedRead = -1;

// A descriptor of the regular file open for reading, or -1 (missing, unreadable, not a regular
// file, larger than maxBytes when maxBytes >= 0). *size gets its size when given, *fault the
// reason when it fails. The caller closes it.
int OpenRegularFileForReading(const QString &path, qint64 *size = nullptr, qint64 maxBytes = kDefaultReadLimit,
                              TFileFault *fault = nullptr);
// The same for a QFile: opened read-only over that descriptor (closed with the QFile). False,
// and the QFile left closed, for anything but a readable regular file within the bound.
bool OpenForReading(QFile &file, const QString &path, qint64 maxBytes = kDefaultReadLimit,
                    TFileFault *fault = nullptr);
// "<path>: not a regular file", "<path>: too large", "<path>: empty", ...
QString FileFaultText(TFileFault fault, const QString &path);
// The last file this thread's opener or writer refused, named with its reason (empty when none
// since ClearLastFileFault): for a tool or window that learns of the failure some layers above
// the read and must still say why.
QString LastFileFaultText();
void ClearLastFileFault();
void NoteFileFault(TFileFault fault, const QString &path);

// Why a file cannot be taken as the file a command was given, in words for the user: "no such
// file", "not a regular file", "empty", "too large (N bytes, at most M)", "cannot be read"; empty
// when it is a readable regular file of 1..maxBytes bytes. Follows a link as a reader would.
QString ReadableFileProblem(const QString &path, qint64 maxBytes);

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
