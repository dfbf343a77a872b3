/*
 * Turns a list of caption and icon-file pairs into an image index for each menu item. ReadList
 * yields the pairs in file order and Assign walks them in that order, so a pair's place decides
 * both the item it reaches and the index it gives. Loading is left to the caller's load function,
 * which gets the file name as the list holds it.
 */
#include "MenuIcons.h"

#include "IniFile.h"
#include "ProgramFolder.h"

namespace MenuIcons {

QString ListFile()
{
    return ProgramFolder::File(QStringLiteral("IconList.din"));
}

QString IconPath(const QString &fileName)
{
    const QString name = fileName.trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QString();
    return ProgramFolder::File(QStringLiteral("Icons/") + name);
}

QVector<QPair<QString, QString>> ReadList(const QString &path)
{
    const TIniFile ini(path);
    QVector<QPair<QString, QString>> out;
    QStringList seen;
    for (const QString &section : ini.ReadSections()) {
        // A section named twice is one section: its keys are read once.
        bool again = false;
        for (const QString &s : seen)
            again = again || s.compare(section, Qt::CaseInsensitive) == 0;
        if (again)
            continue;
        seen << section;
        out += ini.ReadSectionValues(section);
    }
    return out;
}

QVector<int> Assign(const QVector<TIconMenuItem> &items, const QVector<QPair<QString, QString>> &list,
                    const std::function<bool(const QString &file)> &load)
{
    QVector<int> index(items.size(), -1);
    int count = 0;
    for (const auto &pair : list) {
        const QString key = pair.first.trimmed();
        int found = -1;
        for (int i = 0; i < items.size() && found < 0; ++i) {
            const TIconMenuItem &item = items[i];
            if (item.hasChildren || item.separator || index[i] != -1)
                continue;
            if (item.caption.trimmed().compare(key, Qt::CaseInsensitive) == 0)
                found = i;
        }
        // A hidden match uses up the pair: the search does not go on to a later item with the same
        // caption. Its index stays -1, so the next pair with this key stops at it too.
        if (found < 0 || !items[found].visible)
            continue;
        if (load && load(pair.second)) {
            // Only a successful load raises count, which keeps it in step with the image list:
            // tagged items whose loads succeed, fail and succeed get 0, 99 and 1.
            index[found] = count++;
        } else {
            index[found] = items[found].tag != 0 ? kMissingIconIndex : -1;
        }
    }
    return index;
}

}
