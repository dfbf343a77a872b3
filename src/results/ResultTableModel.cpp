#include "ResultTableModel.h"

#include "SystemData.h"

#include <algorithm>
#include <cstring>

TResultTableModel::TResultTableModel(QObject *parent) : QAbstractTableModel(parent) {}

QString TResultTableModel::TitleCommaText()
{
    QStringList titles;
    for (int c = 0; c < kResultColumnCount; ++c)
        titles << ResultColumnTitle(c);
    return titles.join(QLatin1Char(','));
}

int TResultTableModel::ShiftOf(const std::vector<Row> &old, const VMKNUME *records, int count)
{
    // New results on top move the rows shown before down by as many rows: the shift under which
    // most rows are the same as before (none when nothing matches better than in place).
    // A list read from a file is handed over whole, never shifted: no search over its rows.
    if (count > kMaxShiftRows)
        return 0;
    int best = 0, bestSame = -1;
    for (int k = 0; k <= std::min(kMaxShift, count); ++k) {
        int same = 0;
        for (int r = k; r < count && r - k < int(old.size()); ++r)
            same += std::memcmp(&old[size_t(r - k)].record, &records[r], sizeof(VMKNUME)) == 0;
        if (same > bestSame) {
            best = k;
            bestSame = same;
        }
    }
    return bestSame > 0 ? best : 0;
}

void TResultTableModel::SetRows(const VMKNUME *records, int count, int rowCount)
{
    count = records ? std::max(count, 0) : 0;
    rowCount = std::max(rowCount, count);
    const bool hadMarks = std::any_of(marks_.begin(), marks_.end(), [](char m) { return m != 0; });
    // Rows of a label column stay where they are (one row per work position or unit).
    const int shift = labelColumn_ >= 0 ? 0 : ShiftOf(records_, records, count);
    // A record that was shown before keeps its texts: new results move the others down one
    // row ("Newly arrived") or leave them where they were.
    std::vector<Row> old;
    old.swap(records_);
    // The columns that look the same after the move in every row that moves: row r shows what
    // row r - shift showed, which looks as row r did.
    uint64_t still = 0;
    if (shift > 0) {
        still = (uint64_t(1) << kResultColumnCount) - 1;
        for (int r = shift; r < count && r < int(old.size()) && still != 0; ++r)
            if (std::memcmp(&old[size_t(r - shift)].record, &records[r], sizeof(VMKNUME)) == 0)
                still &= SameLook(old[size_t(r)], old[size_t(r - shift)]);
    }
    records_.resize(size_t(count));
    // changed[r]: data row r shows something else than the row `shift` above it showed.
    std::vector<char> changed(size_t(std::max(rowCount, rows_)), 1);
    for (int r = 0; r < count; ++r) {
        Row &row = records_[size_t(r)];
        row.record = records[r];
        for (int from : {r - shift, r - 1, r, r + 1}) {
            if (from < 0 || from >= int(old.size()))
                continue;
            Row &was = old[size_t(from)];
            if (std::memcmp(&was.record, &row.record, sizeof(VMKNUME)) != 0)
                continue;
            if (from == r - shift)
                changed[size_t(r)] = 0;
            if (was.formatted == 0)
                continue;
            row.formatted = was.formatted;
            row.text = std::move(was.text);
            was.formatted = 0;
            break;
        }
        row.ngMask = TSystemData::GetNgColumnMask(row.record);
    }
    // Empty rows stay empty where an empty row moves onto them.
    for (int r = count; r < std::min(rowCount, rows_); ++r)
        changed[size_t(r)] = r - shift >= int(old.size()) && r - shift >= 0 ? 0 : 1;
    marks_.assign(size_t(rowCount), 0);

    // Rows are added or taken at the end and the rest is changed in place, so the view keeps
    // its scroll position and current cell.
    const bool resized = rowCount != rows_;
    if (rowCount > rows_) {
        beginInsertRows(QModelIndex(), rows_, rowCount - 1);
        rows_ = rowCount;
        endInsertRows();
    } else if (rowCount < rows_) {
        beginRemoveRows(QModelIndex(), rowCount, rows_ - 1);
        rows_ = rowCount;
        endRemoveRows();
    }
    if (rows_ <= 0)
        return;
    if (hadMarks || resized) {
        // The marks went, or the view lays its rows out anew: everything is drawn again.
        emit dataChanged(index(0, 0), index(rows_ - 1, kResultColumnCount - 1));
        return;
    }
    // A view moves what it shows by the shift and draws again only the rows that changed.
    if (shift > 0)
        emit RowsShifted(shift, still);
    for (int r = 0; r < rows_;) {
        if (!changed[size_t(r)]) {
            ++r;
            continue;
        }
        int end = r;
        while (end + 1 < rows_ && changed[size_t(end + 1)])
            ++end;
        emit dataChanged(index(r, 0), index(end, kResultColumnCount - 1));
        r = end + 1;
    }
}

void TResultTableModel::AppendRows(const VMKNUME *records, int count)
{
    const int had = int(records_.size());
    if (!records || count <= had)
        return;
    // One allocation for the whole list the rows are reserved for, not one per step.
    if (records_.capacity() < size_t(std::max(rows_, count)))
        records_.reserve(size_t(std::max(rows_, count)));
    records_.resize(size_t(count));
    for (int r = had; r < count; ++r) {
        Row &row = records_[size_t(r)];
        row.record = records[r];
        row.ngMask = TSystemData::GetNgColumnMask(row.record);
    }
    if (count > rows_) {
        beginInsertRows(QModelIndex(), rows_, count - 1);
        rows_ = count;
        marks_.resize(size_t(rows_), 0);
        endInsertRows();
    }
    emit dataChanged(index(had, 0), index(count - 1, kResultColumnCount - 1));
}

void TResultTableModel::SetLabelColumn(int column, const QStringList &labels)
{
    column = column >= 0 && column < kResultColumnCount ? column : -1;
    if (column == labelColumn_ && labels == labels_)
        return;
    labelColumn_ = column;
    labels_ = labels;
    if (rows_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, kResultColumnCount - 1));
}

void TResultTableModel::RefreshTexts()
{
    for (Row &row : records_)
        row.formatted = 0;
    if (rows_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, kResultColumnCount - 1));
}

const VMKNUME *TResultTableModel::Result(int row) const
{
    if (row < 0 || row >= int(records_.size()))
        return nullptr;
    const VMKNUME &n = records_[size_t(row)].record;
    if (unitZeroEmpty_ && n.Spindle == 0)
        return nullptr;
    return &n;
}

uint64_t TResultTableModel::SameLook(const Row &a, const Row &b) const
{
    const bool aEmpty = unitZeroEmpty_ && a.record.Spindle == 0;
    const bool bEmpty = unitZeroEmpty_ && b.record.Spindle == 0;
    if (aEmpty || bEmpty)
        return aEmpty && bEmpty ? ~uint64_t(0) : 0;
    uint64_t same = 0;
    const uint64_t known = a.formatted & b.formatted;
    for (int c = 0; c < kResultColumnCount; ++c) {
        const uint64_t bit = uint64_t(1) << c;
        if ((known & bit) && ((a.ngMask ^ b.ngMask) & ResultColumnMask(c)) == 0 && a.text[size_t(c)] == b.text[size_t(c)])
            same |= bit;
    }
    return same;
}

bool TResultTableModel::IsLabelCell(int row, int column) const
{
    return column == labelColumn_ && row >= 0 && row < rows_;
}

QString TResultTableModel::CellText(int row, int column) const
{
    if (IsLabelCell(row, column))
        return labels_.value(row);
    const VMKNUME *n = Result(row);
    if (!n || !SystemData || column < 0 || column >= kResultColumnCount)
        return QString();
    // Formatted on first sight and kept with the record.
    const Row &cached = records_[size_t(row)];
    const uint64_t bit = uint64_t(1) << column;
    if (!(cached.formatted & bit)) {
        if (!cached.text)
            cached.text = std::make_unique<QString[]>(kResultColumnCount);
        cached.text[column] = SystemData->FormatResultText(*n, ResultColumnMask(column));
        cached.formatted |= bit;
    }
    return cached.text[column];
}

bool TResultTableModel::IsNgCell(int row, int column) const
{
    if (IsLabelCell(row, column) || !Result(row))
        return false;
    return (records_[size_t(row)].ngMask & ResultColumnMask(column)) != 0;
}

void TResultTableModel::SetMarked(int row, bool on)
{
    if (row < 0 || row >= int(marks_.size()) || bool(marks_[size_t(row)]) == on)
        return;
    marks_[size_t(row)] = on ? 1 : 0;
    emit dataChanged(index(row, 0), index(row, kResultColumnCount - 1));
}

bool TResultTableModel::Marked(int row) const
{
    return row >= 0 && row < int(marks_.size()) && marks_[size_t(row)];
}

void TResultTableModel::ClearMarks()
{
    if (std::none_of(marks_.begin(), marks_.end(), [](char m) { return m != 0; }))
        return;
    std::fill(marks_.begin(), marks_.end(), 0);
    emit dataChanged(index(0, 0), index(rows_ - 1, kResultColumnCount - 1));
}

int TResultTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int TResultTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kResultColumnCount;
}

QVariant TResultTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_ || index.column() >= kResultColumnCount)
        return QVariant();
    const int row = index.row(), column = index.column();
    switch (role) {
    case Qt::DisplayRole: return CellText(row, column);
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    case NgRole: return IsNgCell(row, column);
    case MarkRole: return Marked(row);
    case HeldRole: return Result(row) != nullptr;
    default: return QVariant();
    }
}

QVariant TResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kResultColumnCount)
        return QVariant();
    if (role == Qt::DisplayRole)
        return ResultColumnTitle(section);
    // Titles sit centred at the top of their cells.
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignHCenter | Qt::AlignTop);
    return QVariant();
}

void TResultTableModel::SetPressedTitle(int column)
{
    column = column >= 0 && column < kResultColumnCount ? column : -1;
    if (column == pressedTitle_)
        return;
    const int was = pressedTitle_;
    pressedTitle_ = column;
    if (was >= 0)
        emit headerDataChanged(Qt::Horizontal, was, was);
    if (column >= 0)
        emit headerDataChanged(Qt::Horizontal, column, column);
}
