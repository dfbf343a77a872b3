#pragma once
// Icons of the main menu's items from IconList.din beside the program: every key of every section,
// in file order, is a menu caption and its value an icon file in the folder "Icons".
#include <QPair>
#include <QString>
#include <QVector>

#include <functional>

// One item of the main menu as the assignment sees it, in menu order (depth first).
struct TIconMenuItem {
    QString caption;            // the design caption
    int tag = 0;
    bool hasChildren = false;   // searched through, never matched itself
    bool visible = true;        // the item's own visibility
    bool separator = false;
};

// An image index of an item whose icon could not be loaded: beyond the list (no picture), yet the
// item counts as having an icon and can go on the tool bar.
constexpr int kMissingIconIndex = 99;

namespace MenuIcons {

QString ListFile();             // IconList.din beside the program
// The path of an icon file in the folder "Icons"; empty for a name that would lead elsewhere.
QString IconPath(const QString &fileName);

// Every (caption, file) pair of the file: sections and keys in file order, repeated keys kept.
QVector<QPair<QString, QString>> ReadList(const QString &path);

// The image index of every item (-1: none). Each pair gives its icon to the first item without
// sub-items whose trimmed caption equals the key (case ignored) and whose index is still -1. A
// visible item then gets the image list's count when load(file) appended the icon, else 99 when
// it has a tag (else -1); a hidden item keeps -1.
QVector<int> Assign(const QVector<TIconMenuItem> &items, const QVector<QPair<QString, QString>> &list,
                    const std::function<bool(const QString &file)> &load);

}
