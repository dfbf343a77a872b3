/*
 * Asks for the comment lines and the result items of a wave print-out. The dialog works on its own
 * copy of the print flags: FormShow takes it from the caller, grid clicks change it, and only
 * OkClick copies it back together with the comment. Ignore and Cancel therefore leave the caller's
 * comments and flags untouched and differ only in the result code. The caller's list and flag
 * array must outlive the dialog, which keeps pointers to them.
 */
#include "VMKMasterCWaveDc.h"

#include "WaveDialogRules.h"
#include "WindowPlace.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include <cstring>

QPointer<TCWaveDc> CWaveDc;

// Destroys an earlier dialog first, so CWaveDc refers to the newest one. The caller does not
// delete the result: it deletes itself when closed.
TCWaveDc *TCWaveDc::CreateWithLists(QStringList *comments, QStringList *items, int32_t *flags, QWidget *owner)
{
    delete CWaveDc.data();
    CWaveDc = new TCWaveDc(comments, items, flags, owner);
    return CWaveDc;
}

TCWaveDc::TCWaveDc(QStringList *comments, QStringList *items, int32_t *flags, QWidget *owner)
    : TVmkDialog(owner, QStringLiteral("CWaveDc")), comments_(comments), flags_(flags)
{
    SetKeepsPosition(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Comment"));
    QFont f(QStringLiteral("Arial"));
    setFont(f);
    // The names are handed over right here, whatever button ends the dialog later; unlike the
    // other two pointers this one is not kept.
    if (items) {
        items->clear();
        for (int i = 0; i < WAVE_PRINT_ITEM_COUNT; ++i)
            *items << QLatin1String(PrintItems()[i].Name);
    }
    StringGrid_ = MakeControl<QTableWidget>(this, "StringGrid", "TStringGrid");
    StringGrid_->setColumnCount(2);
    StringGrid_->setRowCount(WAVE_PRINT_ITEM_COUNT);
    StringGrid_->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Print")});
    StringGrid_->verticalHeader()->hide();
    StringGrid_->verticalHeader()->setDefaultSectionSize(18);
    // 130 + 64 gives 194 pixels for both columns. The fixed width further down reads these values
    // back, so they have to be set before it.
    StringGrid_->setColumnWidth(0, 130);
    StringGrid_->setColumnWidth(1, 64);
    StringGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every cell gets its item now, because PaintFlags writes through item(r, 1) without testing
    // for null.
    for (int r = 0; r < WAVE_PRINT_ITEM_COUNT; ++r) {
        StringGrid_->setItem(r, 0, new QTableWidgetItem(QLatin1String(PrintItems()[r].Name)));
        auto *flag = new QTableWidgetItem;
        flag->setTextAlignment(Qt::AlignCenter);
        StringGrid_->setItem(r, 1, flag);
    }
    connect(StringGrid_, &QTableWidget::cellClicked, this, &TCWaveDc::GridClick);
    Memo_ = MakeControl<QPlainTextEdit>(this, "Memo", "TMemo");
    Label2_ = MakeControl<QLabel>(this, "Label2", "TLabel", QStringLiteral("The print can be selected up to 13 items"));
    Label2_->setStyleSheet(QStringLiteral("color: red"));
    OK_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("OK"));
    Ignore_ = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Ignore"));
    Cancel_ = MakeControl<QPushButton>(this, "BitBtn3", "TBitBtn", QStringLiteral("Cancel"));
    connect(OK_, &QPushButton::clicked, this, &TCWaveDc::OkClick);
    // Separate codes let the caller tell the two apart: 5 still prints, 2 does not.
    connect(Ignore_, &QPushButton::clicked, this, [this] { done(WAVEDC_IGNORE); });
    connect(Cancel_, &QPushButton::clicked, this, [this] { done(WAVEDC_CANCEL); });
    // The grid above the comment: its two columns whole (beside the memo they were cut in the
    // dialog's 358 pixels), the comment and the buttons below.
    StringGrid_->setFixedWidth(StringGrid_->columnWidth(0) + StringGrid_->columnWidth(1)
                               + StringGrid_->verticalScrollBar()->sizeHint().width() + 2 * StringGrid_->frameWidth());
    auto *v = new QVBoxLayout(this);
    v->addWidget(StringGrid_, 3, Qt::AlignLeft);
    v->addWidget(MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("print comment")));
    v->addWidget(Memo_, 2);
    v->addWidget(Label2_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OK_);
    buttons->addWidget(Ignore_);
    buttons->addWidget(Cancel_);
    v->addLayout(buttons);
    resize(358, 391);
    FormCreated();
}

TCWaveDc::~TCWaveDc()
{
    if (CWaveDc == this)
        CWaveDc = nullptr;
}

void TCWaveDc::FormShow()
{
    CentreOverMainWindow(this);
    // Copies all 40 flags, so the caller's array must hold that many, more than there are rows.
    // Without an array the choice begins with nothing switched on.
    if (flags_)
        std::memcpy(choice_, flags_, sizeof choice_);
    Memo_->clear();
    PaintFlags();
}

void TCWaveDc::PaintFlags()
{
    for (int r = 0; r < WAVE_PRINT_ITEM_COUNT; ++r)
        StringGrid_->item(r, 1)->setText(choice_[r] != 0 ? QStringLiteral("Yes") : QStringLiteral("-"));
}

void TCWaveDc::GridClick(int row, int col)
{
    // Only the Print column reacts; a click on a name changes nothing.
    if (col != 1)
        return;
    // A 14th item is not switched on; the red label says why.
    TogglePrintItem(choice_, row + 1);
    PaintFlags();
}

void TCWaveDc::OkClick()
{
    if (comments_) {
        // An empty memo gives an empty list; split alone would give one empty line. The text "a",
        // line break, "b" gives two entries.
        const QString text = Memo_->toPlainText();
        *comments_ = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    // Only the flags that have a row go back; entries of the caller's array past the item count
    // keep their values.
    if (flags_)
        std::memcpy(flags_, choice_, sizeof(int32_t) * WAVE_PRINT_ITEM_COUNT);
    done(WAVEDC_OK);
}
