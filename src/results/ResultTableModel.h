#pragma once
// The 34 result columns over rows of results, as every result table shows them: the title row,
// the texts of the result formatter and the NG cells of each result. The live numerical view, the
// numerical file window and the numerical data of shown waves show their rows through it (with
// TResultTableView); each keeps its own records and hands them over whole.
#include "ResultColumns.h"
#include "VmkRecords.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class TResultTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        NgRole = Qt::UserRole + 1,      // bool: the cell's value failed its judgement
        MarkRole,                       // bool: the row is marked
        HeldRole,                       // bool: the row holds a result
    };

    explicit TResultTableModel(QObject *parent = nullptr);

    // On (the default): a record whose SP No. is 0 is an empty row (the live view, the wave
    // slots). Off: every given record is drawn (a list read from a file).
    void SetUnitZeroEmpty(bool on) { unitZeroEmpty_ = on; }

    // records[0..count-1] into data rows 0.., rowCount data rows in all (never fewer than count);
    // rows beyond the records are empty. Marks are cleared. The rows keep their places in the
    // view: an update neither scrolls nor moves the current cell.
    void SetRows(const VMKNUME *records, int count, int rowCount);
    // A list that only grew at its end (a load in progress): records[shown..count-1] fill the
    // rows after those shown; the rows shown, their texts and the marks stay as they are.
    void AppendRows(const VMKNUME *records, int count);
    // Column c shows labels[r] in data row r whatever the row holds (the work-position names,
    // the unit numbers); -1 for none.
    void SetLabelColumn(int column, const QStringList &labels);
    int LabelColumn() const { return labelColumn_; }

    // The result of data row r; null for an empty row or one outside.
    const VMKNUME *Result(int row) const;
    // What the cell shows and whether it is drawn as NG.
    QString CellText(int row, int column) const;
    bool IsNgCell(int row, int column) const;

    void SetMarked(int row, bool on);
    bool Marked(int row) const;
    void ClearMarks();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The title row as comma text ("Model_Type,Serial_No,...,PJ_Result").
    static QString TitleCommaText();
    // Texts are formatted once per record and kept while the record stays in the rows (also when
    // it moves to another row); this drops them, for display formats that changed.
    void RefreshTexts();

    // The title cell being pressed while the mouse is down on it (the grid draws it grey); -1
    // for none.
    void SetPressedTitle(int column);
    int PressedTitle() const { return pressedTitle_; }

    // The most rows SetRows looks for as the rows shown before moving down.
    static constexpr int kMaxShift = 8;
    // Lists longer than this are not searched for a shift.
    static constexpr int kMaxShiftRows = 1000;

signals:
    // SetRows moved the rows shown before down by `rows` rows (new results on top); the
    // dataChanged that follow name only the rows that show something else than that. Bit c of
    // stillColumns: every row from `rows` on looks in column c as it did before the move (the
    // same text, the same NG mark), so a view need not move that column's pixels.
    void RowsShifted(int rows, quint64 stillColumns);

private:
    struct Row {
        VMKNUME record;
        uint64_t ngMask = 0;
        mutable uint64_t formatted = 0;         // bit c: text[c] is there
        // Made on the first formatted cell: a list of a whole day keeps texts only for the rows
        // that were shown.
        mutable std::unique_ptr<QString[]> text;
    };
    bool IsLabelCell(int row, int column) const;
    // The columns in which row b looks as row a (both formatted there, or both empty rows).
    uint64_t SameLook(const Row &a, const Row &b) const;
    static int ShiftOf(const std::vector<Row> &old, const VMKNUME *records, int count);

    std::vector<Row> records_;
    std::vector<char> marks_;
    int rows_ = 0;
    int labelColumn_ = -1;
    QStringList labels_;
    bool unitZeroEmpty_ = true;
    int pressedTitle_ = -1;
};
