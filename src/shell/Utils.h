#pragma once
// Small shared helpers (global Utils, created first of all global objects): items of a comma
// text, bounded copies into fixed-size character fields of records, where a text goes in a
// rectangle, and the window helpers (a raised frame, the folder dialog).
#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>

class QColor;
class QPainter;
class QWidget;

// Flags of TUtils::TextOrigin; later ones override earlier ones.
namespace TextOriginFlag {
constexpr uint8_t CentreAcross = 4;
constexpr uint8_t CentreDown = 8;
constexpr uint8_t Right = 32;
constexpr uint8_t Top = 64;
constexpr uint8_t Bottom = 128;
}

class TUtils {
public:
    // Item n (from 0) of a comma text; empty when there is no item n.
    static QString GetField(const QString &commaText, int n);
    // Clears n + 1 bytes of dest, copies at most n characters of source (up to its NUL) and
    // returns the length of the result. dest must hold n + 1 bytes.
    static int CopyText(char *dest, const char *source, int n);
    // The same for a text: UTF-8, never cut inside a character.
    static int CopyText(char *dest, const QString &source, int n);
    // Clears size bytes of dest and copies the smaller of count and size bytes of source.
    static void CopyBytes(void *dest, const void *source, int size, int count);

    // Where a text of that size starts in the rectangle (right and bottom exclusive): left + 2,
    // top + 2, then the flags in their order.
    static QPoint TextOrigin(int textWidth, int textHeight, uint8_t flags, int left, int top, int right,
                             int bottom);
    // The start folder the folder dialog opens at (one trailing separator dropped) and the answer
    // it gives for a chosen folder (ending in "/"; empty when cancelled).
    static QString BrowseFolderStart(const QString &startFolder);
    static QString BrowseFolderAnswer(const QString &chosen);

    // Window helpers, in the shell's UI library (UtilsUi.cpp).
    // The same, measured with the painter's font.
    static QPoint TextOrigin(QPainter &canvas, const QString &text, uint8_t flags, int left, int top, int right,
                             int bottom);
    // A raised frame with its inside filled with colour.
    static void DrawFrame3D(QPainter &canvas, const QColor &colour, int left, int top, int right, int bottom);
    // The folder dialog over owner, opened at the start folder: the chosen folder ending in "/",
    // or an empty text when cancelled.
    static QString BrowseFolder(QWidget *owner, const QString &title, const QString &startFolder);
};

// The folder dialog behind TUtils::BrowseFolder: (owner, title, start folder) -> the chosen folder
// or an empty text. Tests answer it; null = the system's folder dialog.
using TFolderDialog = std::function<QString(QWidget *owner, const QString &title, const QString &start)>;
TFolderDialog &FolderDialogSeam();

extern TUtils *Utils;
