#pragma once
// The list model of the stored-wave dialogs: rows of results that grow while a listing runs,
// cell texts and NG colouring from the dialogs' rules, optional check boxes in column 0.
#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QStringList>

#include <functional>
#include <vector>

class TWaveRowModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct TSource {
        std::function<int()> rows;
        std::function<QString(int row, int column)> text;
        std::function<bool(int row, int column)> ng;        // may be empty
    };
    TWaveRowModel(const QStringList &titles, TSource source, bool checkable, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The source grew to its current row count / changed wholly.
    void Grow();
    void Reset();
    // Grow while a listing runs: the first screen at once, then at most every kGrowIntervalMs, so
    // the view repaints a few times a second rather than after every slice.
    void GrowWhileListing();
    static constexpr int kFirstScreenRows = 64;
    static constexpr int kGrowIntervalMs = 150;

    bool Checked(int row) const { return row >= 0 && row < int(checks_.size()) && checks_[size_t(row)]; }
    void SetChecked(int row, bool on);
    std::vector<int> CheckedRows() const;

private:
    QStringList titles_;
    TSource source_;
    bool checkable_;
    int shown_ = 0;
    QElapsedTimer sinceGrow_;
    std::vector<char> checks_;
};
