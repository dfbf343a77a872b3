#pragma once
// The grid of every result table: the 34 columns of a TResultTableModel with the title row above,
// default row height 16, each cell's text centred, NG cells red and bold, marked rows white on
// blue, and columns hidden by a column choice (width -1).
#include "NumericalView.h"
#include "ResultTableModel.h"

#include <QColor>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QTableView>

class QPainter;

// Sets the drawing font to red and bold when the result's NG column mask meets the column's mask.
void MarkNgCell(QPainter &canvas, uint64_t columnMask, const VMKNUME &result);

// How one cell is drawn; the delegate paints exactly this.
struct TResultCellLook {
    QString text;
    QColor fill;
    QColor textColour;
    bool bold = false;
};

class TResultCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    TResultCellLook Look(const QModelIndex &index, const QPalette &palette, const QFont &font) const;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // The laid-out texts, by text and weight: a table shows the same few texts over and over,
    // and laying them out is most of what a repaint costs.
    const QStaticText &Laid(const QString &text, const QFont &font) const;
    mutable QHash<QString, QStaticText> laid_[2];   // plain, bold
    mutable QFont laidFont_;
};

class TResultTableView : public QTableView {
    Q_OBJECT
public:
    // model: the rows to show; null makes one owned by the view.
    explicit TResultTableView(QWidget *parent = nullptr, TResultTableModel *model = nullptr);

    TResultTableModel *Model() const { return model_; }
    TResultCellDelegate *Delegate() const { return delegate_; }

    // Column 0, column 1 and every other column at their design widths.
    void SetDesignWidths(int first, int second, int others);
    int DesignWidth(int column) const;
    // The choice with every width the design width and the given shown flags.
    FCOLUMNCHOICE DesignColumnChoice() const;

    // Width -1 hides the column; any other width shows it that wide.
    void SetColumnWidthOrHidden(int column, int width);
    int ColumnWidth(int column) const;          // -1 while hidden
    // Each column: its width when shown, -1 (hidden) when not.
    void ApplyColumnChoice(const FCOLUMNCHOICE &choice);

private:
    TResultTableModel *model_ = nullptr;
    TResultCellDelegate *delegate_ = nullptr;
    int designWidths_[kResultColumnCount] {};
};
