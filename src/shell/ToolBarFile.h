#pragma once
// The tool bar as a record and as ToolBar.dls beside the program: one line per button,
// "%d,%2d,%4d,\"%s\"" (style, image index, menu tag, caption in quotes).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

constexpr int kToolBarEntries = 99;
constexpr int kToolBarCaption = 39;         // bytes of a caption, without its terminating zero

// Button styles.
enum : int32_t {
    TBS_BUTTON = 0,
    TBS_CHECK = 1,
    TBS_DROPDOWN = 2,
    TBS_SEPARATOR = 3,
    TBS_DIVIDER = 4,
};

#pragma pack(push, 1)
struct STTOOLBARENTRY {
    int32_t style;                          // TBS_*
    int32_t image;                          // index in the main window's image list, -1 for none
    int32_t tag;                            // menu tag of the command
    char caption[kToolBarCaption + 1];      // UTF-8, zero-terminated
};
struct STTOOLBAR {
    STTOOLBARENTRY entries[kToolBarEntries];
    int32_t count;                          // entries used, 0 to 99
};
#pragma pack(pop)
static_assert(sizeof(STTOOLBARENTRY) == 52);
static_assert(offsetof(STTOOLBARENTRY, caption) == 12);
static_assert(sizeof(STTOOLBAR) == 5152);
static_assert(offsetof(STTOOLBAR, count) == 5148);

namespace ToolBarFile {

QString Path();                             // ToolBar.dls beside the program

// Appends an entry (caption cut to 39 bytes at a whole character); false when the record is full.
bool Append(STTOOLBAR &bar, int32_t style, int32_t image, int32_t tag, const QString &caption);
QString Caption(const STTOOLBARENTRY &entry);

// One line of the file, without its line end. Quotes inside the caption are doubled, as comma
// text reads them; a caption without quotes gives exactly the format above.
QByteArray FormatLine(const STTOOLBARENTRY &entry);
// A line as read: false when it is skipped (";" comment, fewer than 10 bytes, a style outside
// 0 to 4); an image or tag that is not an integer gives -1 or 0.
bool ParseLine(const QByteArray &line, STTOOLBARENTRY *entry);

// The whole text: lines up to the 99th entry that is not skipped.
void ParseText(const QByteArray &text, STTOOLBAR &bar);
QByteArray FormatText(const STTOOLBAR &bar);

// The built-in tool bar by menu component name; an empty name stands for a separator.
const QStringList &DefaultNames();

}
