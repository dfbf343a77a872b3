/*
 * Lists the recorded operations in a resizable window with date, display, number and operation
 * columns. The constructor builds the layout, showing the window sets the column widths and then
 * loads the rows, and closing it stores the widths for the next time.
 */
#include "VMKMasterCOLog.h"

#include "OperationHistory.h"
#include "ServiceListUi.h"
#include "ServiceRecords.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

QPointer<TCOLog> COLog;

namespace {
const QString kSection = QStringLiteral("COLog");
}

TCOLog::TCOLog(QWidget *owner) : TVmkForm(owner, QStringLiteral("COLog"))
{
    COLog = this;
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Operation history"));
    SetResizable(true);
    // Wider and higher than the design's 429 x 208: the list's minimum, its date column, the
    // button and the status bar do not fit in that frame with this platform's fonts and margins.
    SetDesignSize(470, 240);
    ListView_ = ServiceListUi::MakeReportList(
        this, "ListView", {{"Date", 110, false}, {"Display", 136, false}, {"No.", 34, true}, {"Operation", 120, false}});
    ListView_->setMinimumSize(421, 123);
    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Close"));
    connect(BitBtn1_, &QPushButton::clicked, this, [this] { BitBtnClick(); });
    auto *status = MakeControl<QStatusBar>(this, "StatusBar1", "TStatusBar");
    status->setSizeGripEnabled(false);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BitBtn1_);
    auto *layout = new QVBoxLayout(this);
    // The stretch of 1 gives spare height to the list, while the button row and status bar keep
    // theirs.
    layout->addWidget(ListView_, 1);
    layout->addLayout(bottom);
    layout->addWidget(status);
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    FormCreated();
}

TCOLog::~TCOLog()
{
    if (COLog == this)
        COLog = nullptr;
}

void TCOLog::FillList()
{
    // Reads the history anew at each call and hands the lines over as rows, so calling this again
    // picks up later entries.
    ServiceListUi::Fill(ListView_, ServiceRecords::OperationHistoryRows(OperationHistory::ReadLines()));
}

void TCOLog::FormShow()
{
    // The date column is fitted first, so a width the user saved for it is applied afterwards and
    // wins.
    ServiceListUi::FitDateColumn(ListView_, 0);
    ServiceListUi::ColumnWidths(ListView_, kSection, QStringLiteral("ListViewColumns%1"), 0);
    FillList();
}

bool TCOLog::FormCloseQuery()
{
    // Widths set while the window is maximised or minimised would not suit its normal size, so the
    // ones stored earlier are left alone.
    if (!isMaximized() && !isMinimized())
        ServiceListUi::ColumnWidths(ListView_, kSection, QStringLiteral("ListViewColumns%1"), 1);
    return true;
}
