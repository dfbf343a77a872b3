/*
 * Builds report lists and moves their data between rows, widgets and the settings file.
 * MakeReportList leaves the centring flags on the widget as a property, and Fill reads them back
 * for every new item, so a list made elsewhere is filled without centring. Widths and the chosen
 * unit use one routine for both directions, picked by mode, with the widget's present state as the
 * source when writing.
 */
#include "ServiceListUi.h"

#include "FormsIni.h"
#include "IniFile.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeWidget>

namespace ServiceListUi {

QTreeWidget *MakeReportList(QWidget *parent, const char *name, const QVector<TColumn> &columns)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setProperty("vclClass", QLatin1String("TListView"));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setColumnCount(int(columns.size()));
    QStringList captions;
    for (const TColumn &c : columns)
        captions << QString::fromLatin1(c.caption);
    list->setHeaderLabels(captions);
    for (int i = 0; i < columns.size(); ++i) {
        list->setColumnWidth(i, columns[i].width);
        if (columns[i].centred)
            list->headerItem()->setTextAlignment(i, Qt::AlignCenter);
    }
    // Header alignment does not carry over to the items, so the flags are kept here for Fill to
    // apply cell by cell.
    list->setProperty("centredColumns", [&] {
        QList<QVariant> v;
        for (const TColumn &c : columns)
            v << c.centred;
        return v;
    }());
    return list;
}

void FitDateColumn(QTreeWidget *list, int column)
{
    // Digits are as wide as each other in the list fonts; the short date has four of the year.
    const QString widest = QStringLiteral("0000/00/00 00:00:00");
    // The column only ever grows: if the text measures 120 pixels, need is 136, so a column of 100
    // becomes 136 and one of 150 stays.
    const int need = list->fontMetrics().horizontalAdvance(widest) + 16;
    if (list->columnWidth(column) < need)
        list->setColumnWidth(column, need);
}

void ColumnWidths(QTreeWidget *list, const QString &section, const QString &keyFormat, int mode)
{
    TIniFile ini(FormsIni::Path());
    for (int i = 0; i < list->columnCount(); ++i) {
        const QString key = keyFormat.arg(i);
        if (mode == 0) {
            // The present width is the default, so a missing key leaves the column as it was
            // designed.
            const int w = ini.ReadInteger(section, key, list->columnWidth(i));
            // A stored width of 0 or less, or of 10000 and more, is ignored and the column keeps
            // its width.
            if (w > 0 && w < 10000)
                list->setColumnWidth(i, w);
        } else {
            ini.WriteInteger(section, key, list->columnWidth(i));
        }
    }
}

void SpindleIndex(QComboBox *spindle, const QString &section, int mode)
{
    if (mode == 0) {
        const TIniFile ini(FormsIni::Path());
        const int index = ini.ReadInteger(section, QStringLiteral("SpindleIndex"), 0);
        // The box must be filled before this runs, since the index is checked against its count:
        // with 5 entries, 4 is taken, while 5 or -1 selects entry 0.
        spindle->setCurrentIndex(index >= 0 && index < spindle->count() ? index : 0);
    } else {
        TIniFile ini(FormsIni::Path());
        ini.WriteInteger(section, QStringLiteral("SpindleIndex"), spindle->currentIndex());
    }
}

void SpindleAndColumns(QComboBox *spindle, QTreeWidget *list, const QString &section, int mode, bool maximized)
{
    SpindleIndex(spindle, section, mode);
    // Reading restores the widths whatever maximized says; the unit index above is written in
    // either case.
    if (mode == 0 || !maximized)
        ColumnWidths(list, section, QStringLiteral("ListViewColumnWidth%1"), mode);
}

void Fill(QTreeWidget *list, const QVector<QStringList> &rows)
{
    // Deletes the old items, so pointers to them held elsewhere end here.
    list->clear();
    const QList<QVariant> centred = list->property("centredColumns").toList();
    QList<QTreeWidgetItem *> items;
    items.reserve(int(rows.size()));
    for (const QStringList &r : rows) {
        auto *item = new QTreeWidgetItem(r);
        for (int i = 0; i < centred.size(); ++i)
            if (centred[i].toBool())
                item->setTextAlignment(i, Qt::AlignCenter);
        items << item;
    }
    // Adds all rows in one insertion; the list takes ownership of the items.
    list->addTopLevelItems(items);
}

QVector<QStringList> Rows(const QTreeWidget *list)
{
    QVector<QStringList> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList r;
        for (int c = 0; c < list->columnCount(); ++c)
            r << list->topLevelItem(i)->text(c);
        rows << r;
    }
    return rows;
}

QStringList Captions(const QTreeWidget *list)
{
    QStringList c;
    for (int i = 0; i < list->columnCount(); ++i)
        c << list->headerItem()->text(i);
    return c;
}

TCsvSaveDialog &CsvSaveDialogSeam()
{
    static TCsvSaveDialog seam = [](QWidget *owner) {
        QFileDialog dialog(owner);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        dialog.setNameFilter(QStringLiteral("CSV file (*.csv)"));
        dialog.setFileMode(QFileDialog::AnyFile);
        // A name typed without an extension comes back with the default suffix, so "report" gives
        // "report.csv".
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                      : QString();
    };
    return seam;
}

} // namespace ServiceListUi
