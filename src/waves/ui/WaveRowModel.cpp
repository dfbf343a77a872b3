/*
 * Serves a result list that may still be growing to Qt's views, which see the row count last
 * announced to them, shown_, rather than the source's live count. Cell texts and colours are asked
 * from the source callbacks on demand, so only that count and the ticks are held here. The owner
 * calls Grow, GrowWhileListing or Reset after the source has changed; ticks survive growth, but a
 * reset clears them.
 */
#include "WaveRowModel.h"

#include <QColor>

TWaveRowModel::TWaveRowModel(const QStringList &titles, TSource source, bool checkable, QObject *parent)
    : QAbstractTableModel(parent), titles_(titles), source_(std::move(source)), checkable_(checkable)
{
}

int TWaveRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : shown_;
}

int TWaveRowModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(titles_.size());
}

QVariant TWaveRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= shown_)
        return {};
    switch (role) {
    case Qt::DisplayRole: return source_.text(index.row(), index.column());
    case Qt::ForegroundRole:
        // Red where the result's NG columns hold the column, else black.
        return source_.ng && source_.ng(index.row(), index.column()) ? QColor(255, 0, 0) : QColor(0, 0, 0);
    case Qt::CheckStateRole:
        if (checkable_ && index.column() == 0)
            return Checked(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
    default: return {};
    }
}

bool TWaveRowModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!checkable_ || role != Qt::CheckStateRole || index.column() != 0 || index.row() >= shown_)
        return false;
    SetChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

QVariant TWaveRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < titles_.size())
        return titles_[section];
    return {};
}

Qt::ItemFlags TWaveRowModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (checkable_ && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

void TWaveRowModel::Grow()
{
    const int n = source_.rows();
    // A shrunken source cannot be announced as an insertion, so the views start over and the ticks
    // go.
    if (n < shown_) {
        Reset();
        return;
    }
    if (n == shown_)
        return;
    // Both ends are inclusive: growing from 64 to 100 rows announces 64 to 99. shown_ and checks_
    // must match before endInsertRows, since views may query the new rows from there.
    beginInsertRows(QModelIndex(), shown_, n - 1);
    shown_ = n;
    checks_.resize(size_t(n), 0);
    endInsertRows();
}

void TWaveRowModel::GrowWhileListing()
{
    // A call dropped here leaves its rows unannounced until a later one, so the end of a listing
    // needs a plain Grow.
    if (shown_ >= kFirstScreenRows && sinceGrow_.isValid() && sinceGrow_.elapsed() < kGrowIntervalMs)
        return;
    Grow();
    sinceGrow_.start();
}

void TWaveRowModel::Reset()
{
    beginResetModel();
    shown_ = source_.rows();
    checks_.assign(size_t(shown_), 0);
    endResetModel();
}

void TWaveRowModel::SetChecked(int row, bool on)
{
    // An unchanged tick emits nothing, which spares the views a repaint.
    if (row < 0 || row >= int(checks_.size()) || bool(checks_[size_t(row)]) == on)
        return;
    checks_[size_t(row)] = on ? 1 : 0;
    const QModelIndex i = index(row, 0);
    emit dataChanged(i, i, {Qt::CheckStateRole});
}

std::vector<int> TWaveRowModel::CheckedRows() const
{
    std::vector<int> out;
    for (size_t i = 0; i < checks_.size(); ++i)
        if (checks_[i])
            out.push_back(int(i));
    return out;
}
