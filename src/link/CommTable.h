#pragma once
// The communication window's table: each unit's line and adapter as the grid holds them, the
// grid's texts and colours, the port a line cell shows, and the adapters its interface menu
// offers. The window keeps the texts in its grid; these rules turn them into the settings.
#include "Routes.h"
#include "SettingsRecords.h"

#include <QString>
#include <QVector>

class TCommTable {
public:
    static constexpr int Rows = 33;         // header row and units 1..32
    static constexpr int Cols = 3;          // "SP No.", "Port No." (the line), "Interface Name"
    static constexpr int RowHeight = 18;
    static constexpr int LineCol = 1;
    static constexpr int AdapterCol = 2;
    static constexpr int GroupCount = 16;   // "1" .. "16" = GroupIndex 0..15
    static const int ColumnWidths[Cols];    // 38, 60, 519

    QString Line[kUnitCount];               // column 1: the line 0..3 as text
    QString Adapter[kUnitCount];            // column 2: the adapter description
    int GroupIndex = 0;                     // the group combo's index

    static QString HeaderText(int col);
    static QString UnitText(int unit);      // "%2.2d"
    // Units 01, 03, ... lie on odd rows, drawn light grey (248, 248, 248).
    static bool LightRow(int row) { return row % 2 == 1; }
    static bool FixedCell(int col, int row) { return col == 0 || row == 0; }

    // SyncGrid(0): the settings' lines, adapters and group.
    void Load(const STCOMMUNICATION &table);
    // SyncGrid(1): a line that is not a number 0..3 becomes 0, a group outside 0..15 group 0; a
    // description is cut to its field.
    STCOMMUNICATION Store() const;
    // "Batch Port": every unit on one line.
    void SetAllLines(int line);

    // What a line cell shows: the port of the line its text names (the text as it stands when it
    // names none).
    static QString PortText(const QString &lineText, const int ports[kLineCount]);
    static int LineOf(const QString &lineText);     // 0..3, or -1 when the text names no line

    // The interface menu: "None" (tag 0), then every adapter whose interface index is above 1 and
    // that is not a loopback interface (127/8), with its index as tag.
    struct TInterfaceItem {
        QString caption;
        int tag = 0;
    };
    static QVector<TInterfaceItem> InterfaceItems(const STADAPTERLIST &list);
};
