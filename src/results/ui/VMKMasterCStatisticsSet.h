#pragma once
// VMKMasterCStatisticsSet.h — "Setting" of the statistics window: chart colours, the histogram's
// class width and the subgroup rules. OK changes the caller's record in place; Cancel nothing.
#include "StatisticsSettings.h"
#include "VmkForm.h"

#include <QColor>
#include <QPointer>

#include <functional>

class QPushButton;
class QTabWidget;
class QTableWidget;

// The colour dialog behind a colour cell: true with the chosen colour. Tests answer here; null =
// QColorDialog.
using TColourDialog = std::function<bool(QWidget *owner, QColor &colour)>;
TColourDialog &StatisticsColourDialogSeam();

class TCStatisticsSet : public TVmkDialog {
    Q_OBJECT
public:
    // The caller shows it modally; it frees itself when closed.
    static TCStatisticsSet *CreateWithSettings(FSTATISTICSSET &settings, QWidget *owner);
    ~TCStatisticsSet() override;

    enum Page { HistogramPage, QcPage };
    // Rows of the pages' grids (row 0 is the header "Item,Value").
    enum HistogramRow { HLine = 1, HBack, HFont, HWidth };
    enum QcRow { QcLine = 1, QcBack, QcFont, QcInterval, QcCases };

    // 0: record to grids; 1: grids to record (zeroed first).
    void SyncGrid(int mode);
    // A left-button release on a cell: colour dialog or keypad on the value column.
    void StringGridMouseUp(int page, int col, int row);
    bool IsColourRow(int page, int row) const;
    // The colour a colour cell shows (the grid's colour when its text is no number).
    QColor CellColour(int page, int row) const;
    QString CellText(int page, int row) const;
    void SetCellText(int page, int row, const QString &text);

    QTabWidget *PageControl_ = nullptr;
    QTableWidget *Grid_[2] {};
    QPushButton *BitBtn1_ = nullptr;    // OK
    QPushButton *BitBtn2_ = nullptr;    // Cancel

protected:
    void FormShow() override;

private:
    explicit TCStatisticsSet(QWidget *owner);
    FSTATISTICSSET *settings_ = nullptr;
};

extern QPointer<TCStatisticsSet> CStatisticsSet;
