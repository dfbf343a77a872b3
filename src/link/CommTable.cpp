/*
 * Converts the communication settings to cell texts and back, and supplies the other texts and
 * menu items the window shows. Load copies the settings into the cells, while Store does the
 * checking, so a cell may hold a bad text until it is stored. LineOf decides what counts as a line
 * for both Store and PortText.
 */
#include "CommTable.h"

#include <cstring>

const int TCommTable::ColumnWidths[TCommTable::Cols] = {38, 60, 519};

QString TCommTable::HeaderText(int col)
{
    static const char *const kTitles[Cols] = {"SP No.", "Port No.", "Interface Name"};
    return col >= 0 && col < Cols ? QString::fromLatin1(kTitles[col]) : QString();
}

QString TCommTable::UnitText(int unit) { return QString::asprintf("%2.2d", unit); }

int TCommTable::LineOf(const QString &lineText)
{
    bool ok = false;
    // " 2 " gives 2, while an empty text, "1x" and "4" all give -1.
    const int line = lineText.trimmed().toInt(&ok);
    return ok && line >= 0 && line < kLineCount ? line : -1;
}

void TCommTable::Load(const STCOMMUNICATION &table)
{
    for (int u = 0; u < kUnitCount; ++u) {
        Line[u] = QString::number(table.Unit[u].Line);
        Adapter[u] = FieldText(table.Unit[u].Adapter);
    }
    GroupIndex = table.GroupIndex;
}

STCOMMUNICATION TCommTable::Store() const
{
    STCOMMUNICATION table;
    // Bytes that no assignment below reaches are then zero and not leftover memory.
    std::memset(&table, 0, sizeof table);
    for (int u = 0; u < kUnitCount; ++u) {
        const int line = LineOf(Line[u]);
        table.Unit[u].Line = line < 0 ? 0 : line;
        SetFieldText(table.Unit[u].Adapter, Adapter[u]);
    }
    table.GroupIndex = GroupIndex >= 0 && GroupIndex < GroupCount ? GroupIndex : 0;
    return table;
}

void TCommTable::SetAllLines(int line)
{
    // An unknown line changes no cell at all, so the table is never half switched.
    if (line < 0 || line >= kLineCount)
        return;
    for (QString &text : Line)
        text = QString::number(line);
}

QString TCommTable::PortText(const QString &lineText, const int ports[kLineCount])
{
    const int line = LineOf(lineText);
    return line < 0 ? lineText : QString::asprintf("%d", ports[line]);
}

QVector<TCommTable::TInterfaceItem> TCommTable::InterfaceItems(const STADAPTERLIST &list)
{
    QVector<TInterfaceItem> items;
    // Tag 0 belongs to "None" alone, since adapters with index 0 or 1 are skipped below.
    items.push_back(TInterfaceItem {QStringLiteral("None"), 0});
    // Keeps the loop inside the Adapter array whatever count the list carries.
    const int count = list.Count < 0 ? 0 : (list.Count > STADAPTERLIST::kMaxAdapters ? STADAPTERLIST::kMaxAdapters : list.Count);
    for (int i = 0; i < count; ++i) {
        const STADAPTER &a = list.Adapter[i];
        // A host route through the loopback interface would reach no unit.
        if (a.InterfaceIndex <= 1 || QByteArray(a.Address).startsWith("127."))
            continue;
        items.push_back(TInterfaceItem {QString::fromLocal8Bit(a.Description), a.InterfaceIndex});
    }
    return items;
}
