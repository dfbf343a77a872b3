#pragma once
// What the service list windows share: the report list, its column widths in the window's
// Forms.din section, filling it from rows, and the CSV save dialog behind a seam tests answer.
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QComboBox;
class QTreeWidget;
class QWidget;

namespace ServiceListUi {

struct TColumn {
    const char *caption;
    int width;
    bool centred;
};
QTreeWidget *MakeReportList(QWidget *parent, const char *name, const QVector<TColumn> &columns);
// Widens a column whose design width is too narrow for a date and time ("ddddd hh:nn:ss") in the
// list's font, so the time is not cut; a width kept in the settings is read after it.
void FitDateColumn(QTreeWidget *list, int column);
// keyFormat: "ListViewColumnWidth%1" or "ListViewColumns%1". mode 0 reads, 1 writes.
void ColumnWidths(QTreeWidget *list, const QString &section, const QString &keyFormat, int mode);
// The unit chosen in a window ("SpindleIndex"; one out of the list's range reads as the first).
// mode 0 reads, 1 writes.
void SpindleIndex(QComboBox *spindle, const QString &section, int mode);
// The alarm history windows' settings: the unit chosen ("SpindleIndex") and the column widths
// ("ListViewColumnWidth%1", not written from a maximised window). mode 0 reads, 1 writes.
void SpindleAndColumns(QComboBox *spindle, QTreeWidget *list, const QString &section, int mode, bool maximized);
void Fill(QTreeWidget *list, const QVector<QStringList> &rows);
QVector<QStringList> Rows(const QTreeWidget *list);
QStringList Captions(const QTreeWidget *list);

// The save dialog of a CSV file: the chosen path, empty when cancelled.
using TCsvSaveDialog = std::function<QString(QWidget *owner)>;
TCsvSaveDialog &CsvSaveDialogSeam();

} // namespace ServiceListUi
