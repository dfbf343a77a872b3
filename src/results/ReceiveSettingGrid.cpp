/*
 * Holds the receive settings grid as plain text cells and moves it to and from the unit records.
 * SyncGrid fills the cells with decimal codes, ClickCell steps a code in place, and SyncGrid in
 * its other mode parses the cells back into the records. Cells hold codes, never labels: CodeLabel
 * turns a code into the text shown, and all reading of cells goes through CellCode.
 */
#include "ReceiveSettingGrid.h"

#include "CommaText.h"

#include <QStringList>

namespace ReceiveGrid {

QString GroupTitles()
{
    return QStringLiteral(",Numerical,Wave,VMK");
}

QString HeaderText()
{
    return QStringLiteral("\"SP No.\",Receive,Judge,Receive,Judge,PrgNo,Zone,Version");
}

int CellCode(const QString &text)
{
    // Blanks around the number are ignored, so " 2 " gives 2. Text such as "Yes", an empty cell or
    // a number too large for an int gives 0.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

QString CodeLabel(int col, int code)
{
    static const QStringList kNoYes = {QStringLiteral("No"), QStringLiteral("Yes")};
    static const QStringList kJudge = {QStringLiteral("ALL"), QStringLiteral("OK"), QStringLiteral("NG")};
    static const QStringList kWave = {QStringLiteral("No"), QStringLiteral("2"), QStringLiteral("4")};
    static const QStringList kFilter = {QStringLiteral("ALL"), QStringLiteral("Select")};
    static const QStringList kVersion = {QStringLiteral("1.02"), QStringLiteral("1.01")};
    // The position in each list is the code, so the order of the labels must not change: version
    // code 0 shows as "1.02" and 1 as "1.01".
    const QStringList *labels = nullptr;
    switch (col) {
    case NumeReceiveCol:
    case ZoneCol: labels = &kNoYes; break;
    case NumeJudgeCol:
    case WaveJudgeCol: labels = &kJudge; break;
    case WaveReceiveCol: labels = &kWave; break;
    case PrgFilterCol: labels = &kFilter; break;
    case VersionCol: labels = &kVersion; break;
    default: return QString::number(code);
    }
    // The range check keeps a stray code visible: 3 in a judge column shows as "3" and does not
    // index past the list.
    return code >= 0 && code < labels->size() ? labels->at(code) : QString::number(code);
}

void SyncGrid(STRECEIVESETTING records[kReceiveUnitCount], Texts &t, int mode)
{
    if (mode == 0) {
        // The quotes keep "SP No." one field in spite of its blank. A missing title leaves an
        // empty cell.
        const QStringList header = CommaTextSplit(HeaderText());
        for (int c = 0; c < Cols; ++c)
            t.cell[0][c] = header.value(c);
        for (int row = 1; row < Rows; ++row) {
            // Row 0 is the header, so row 1 belongs to records[0] and row 32 to records[31].
            const STRECEIVESETTING &r = records[row - 1];
            QString *cells = t.cell[row];
            cells[0] = QString::asprintf("%2.2d", row);
            cells[NumeReceiveCol] = QString::number(r.NumeReceive);
            cells[NumeJudgeCol] = QString::number(r.NumeJudge);
            cells[WaveReceiveCol] = QString::number(r.WaveReceive);
            cells[WaveJudgeCol] = QString::number(r.WaveJudge);
            cells[PrgFilterCol] = QString::number(r.PrgFilter);
            cells[ZoneCol] = QString::number(r.Zone);
            cells[VersionCol] = QString::number(r.Version);
        }
        return;
    }
    // Any mode but 0 and 1 changes neither side.
    if (mode != 1)
        return;
    for (int row = 1; row < Rows; ++row) {
        STRECEIVESETTING &r = records[row - 1];
        const QString *cells = t.cell[row];
        r.NumeReceive = CellCode(cells[NumeReceiveCol]);
        r.NumeJudge = CellCode(cells[NumeJudgeCol]);
        r.WaveReceive = CellCode(cells[WaveReceiveCol]);
        r.WaveJudge = CellCode(cells[WaveJudgeCol]);
        r.PrgFilter = CellCode(cells[PrgFilterCol]);
        // This field has only 16 bits, so a larger typed number loses its upper part: 70000 is
        // kept as 4464.
        r.Zone = int16_t(CellCode(cells[ZoneCol]));
        // Any typed numbers: the sum wraps as the record's 32 bits hold it, never overflows.
        r.ReceiveSum = int32_t(uint32_t(r.NumeReceive) + uint32_t(r.WaveReceive));
        r.Version = CellCode(cells[VersionCol]);
    }
}

bool ClickCell(Texts &t, int col, int row)
{
    // Refuses the header row and the unit column, and keeps positions outside the grid from
    // indexing the cells.
    if (row < 1 || row >= Rows || col < 1 || col >= Cols)
        return false;
    const int code = CellCode(t.cell[row][col]);
    int next = 0;
    switch (col) {
    case NumeReceiveCol:
    case PrgFilterCol:
    case ZoneCol:
    case VersionCol:
        next = code == 0 ? 1 : 0;
        break;
    default:
        // Codes 0 and 1 step up; 2, a negative code or one such as 5 goes back to 0. A cell
        // without a number reads as 0 and therefore becomes 1.
        next = code >= 0 && code < 2 ? code + 1 : 0;
        break;
    }
    t.cell[row][col] = QString::number(next);
    return true;
}

bool OpensProgramPicker(int col, const QString &before, const QString &after)
{
    // Reacts to the change and not to the state: "0" to "1" opens the picker, "1" to "1" does not.
    return col == PrgFilterCol && CellCode(before) != 1 && CellCode(after) == 1;
}

}
