/*
 * Builds a fixed-size window of three counter grids and a note, and keeps it up to date from a
 * timer. The timer and the Reset button both collect the receive threads through Threads, let
 * TThreadDebugFigures::Read turn them into figures, and end in ShowFigures. MakeGrid puts an item
 * into each cell once, and later refreshes change texts only. CDebugThread points to the window
 * made last.
 */
#include "VMKMasterCDebugThread.h"

#include "DataManager.h"
#include "LinkRestart.h"
#include "WinComms.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

// The window deletes itself on close, and QPointer then turns null, so test this before use.
QPointer<TCDebugThread> CDebugThread;

namespace {
// Pixels: with four lines a grid is 71 + 4 x 40 = 231 wide, plus its frame.
constexpr int kTitleWidth = 71;
constexpr int kLineWidth = 40;
constexpr int kRowHeight = 14;

// A grid of fixed title row and column, every cell centred on one line.
QTableWidget *MakeGrid(QWidget *parent, const char *name, int rows)
{
    // One column more than there are lines, for the row titles; the caller's row count must
    // already include the title row.
    auto *g = MakeControl<QTableWidget>(parent, name, "TStringGrid", rows, TThreadDebugFigures::Lines + 1);
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    // Without this the header would raise the 14-pixel rows to its own minimum height.
    g->verticalHeader()->setMinimumSectionSize(1);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setSelectionMode(QAbstractItemView::NoSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setFocusPolicy(Qt::NoFocus);
    // The scroll bars are off, so the grid must be exactly as large as its cells plus the frame on
    // both sides, or the last column is cut.
    int width = 2 * g->frameWidth();
    for (int c = 0; c <= TThreadDebugFigures::Lines; ++c) {
        const int w = c == 0 ? kTitleWidth : kLineWidth;
        g->setColumnWidth(c, w);
        width += w;
    }
    for (int r = 0; r < rows; ++r) {
        g->setRowHeight(r, kRowHeight);
        for (int c = 0; c <= TThreadDebugFigures::Lines; ++c) {
            // SetCell and the title loops use item() without a null test, so no cell may be left
            // without an item.
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            item->setFlags(Qt::ItemIsEnabled);
            if (r == 0 || c == 0)
                item->setBackground(g->palette().brush(QPalette::Button));
            g->setItem(r, c, item);
        }
    }
    for (int c = 0; c <= TThreadDebugFigures::Lines; ++c)
        g->item(0, c)->setText(TThreadDebugFigures::ColumnTitle(c));
    // The height follows the same rule as the width: all rows plus the frame above and below.
    g->resize(width, rows * kRowHeight + 2 * g->frameWidth());
    QFont f = g->font();
    f.setPixelSize(11);
    g->setFont(f);
    return g;
}

void SetCell(QTableWidget *g, int row, int col, int64_t value)
{
    // The text is compared first, so a figure that has not moved causes no change signal and no
    // repaint at each tick.
    const QString text = QString::number(value);
    QTableWidgetItem *item = g->item(row, col);
    if (item->text() != text)
        item->setText(text);
}
}

TCDebugThread::TCDebugThread(QWidget *owner) : TVmkForm(owner, QStringLiteral("CDebugThread"))
{
    setWindowTitle(QStringLiteral("Thread Debug"));
    setAttribute(Qt::WA_DeleteOnClose);
    SetLanguageApplied(false);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);

    auto *group1 = MakeControl<QGroupBox>(this, "GroupBox1", "TGroupBox", QStringLiteral("Action Counter"));
    StringGrid1_ = MakeGrid(group1, "StringGrid1", TThreadDebugFigures::ActionRows + 1);
    for (int r = 0; r < TThreadDebugFigures::ActionRows; ++r)
        StringGrid1_->item(r + 1, 0)->setText(TThreadDebugFigures::ActionTitle(r));
    // Shown only: the grid takes no clicks, its text keeps the font colour.
    StringGrid1_->setEnabled(false);
    QPalette p = StringGrid1_->palette();
    for (auto role : {QPalette::Text, QPalette::Base, QPalette::Button, QPalette::WindowText})
        p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
    StringGrid1_->setPalette(p);
    StringGrid1_->move(10, 22);
    // The margins come from the grid's place at 10, 22: 10 on each side makes 20 across, and 22
    // above with 10 below makes 32 down.
    group1->setGeometry(8, 8, StringGrid1_->width() + 20, StringGrid1_->height() + 32);

    auto *group2 = MakeControl<QGroupBox>(this, "GroupBox2", "TGroupBox", QStringLiteral("Error Details"));
    auto *readLabel = MakeControl<QLabel>(group2, "Label1", "TLabel", QStringLiteral("Read Status"));
    readLabel->setGeometry(10, 20, 120, 16);
    StringGrid2_ = MakeGrid(group2, "StringGrid2", TThreadDebugFigures::CodeRows + 1);
    for (int r = 0; r < TThreadDebugFigures::CodeRows; ++r)
        StringGrid2_->item(r + 1, 0)->setText(TThreadDebugFigures::CodeTitle(r));
    StringGrid2_->move(10, 38);
    auto *writeLabel = MakeControl<QLabel>(group2, "Label2", "TLabel", QStringLiteral("Write Status"));
    // From here down each position is taken from the control above it, so a control must have its
    // final place and size before the next one is set.
    writeLabel->setGeometry(10, StringGrid2_->geometry().bottom() + 6, 120, 16);
    StringGrid3_ = MakeGrid(group2, "StringGrid3", TThreadDebugFigures::CodeRows + 1);
    // The same titles as the read grid.
    for (int r = 0; r < StringGrid3_->rowCount(); ++r)
        StringGrid3_->item(r, 0)->setText(StringGrid2_->item(r, 0)->text());
    for (int c = 0; c < StringGrid3_->columnCount(); ++c)
        StringGrid3_->item(0, c)->setText(StringGrid2_->item(0, c)->text());
    StringGrid3_->move(10, writeLabel->geometry().bottom() + 2);
    group2->setGeometry(8, group1->geometry().bottom() + 8, group1->width(), StringGrid3_->geometry().bottom() + 10);

    Label_Note_ = MakeControl<QLabel>(this, "Label3", "TLabel");
    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Reset"));
    BitBtn1_->setGeometry(group1->geometry().right() + 10, 16, 96, 28);
    Label_Note_->setGeometry(8, group2->geometry().bottom() + 6, BitBtn1_->geometry().right() - 8, 50);
    Label_Note_->setWordWrap(true);
    connect(BitBtn1_, &QPushButton::clicked, this, &TCDebugThread::BitBtnClick);

    Timer_ = new QTimer(this);
    Timer_->setObjectName(QStringLiteral("Timer"));
    Timer_->setInterval(1000);
    connect(Timer_, &QTimer::timeout, this, &TCDebugThread::TimerTimer);
    Timer_->start();

    // Keeps the window type and replaces all other hints; the maximise button is left out, as the
    // size is fixed.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(Label_Note_->geometry().right() + 8, Label_Note_->geometry().bottom() + 8);
    CDebugThread = this;
    // Fills the cells at once from default-made figures; the first real reading comes with the
    // first tick, 1000 ms later.
    ShowFigures(TThreadDebugFigures());
    FormCreated();
}

TCDebugThread::~TCDebugThread()
{
    // A newer window may have put itself here already, so the pointer is cleared only when it is
    // still this one.
    if (CDebugThread == this)
        CDebugThread = nullptr;
}

// Fills one pointer per line, all null when there is no LinkHost. Callers fetch them again for
// each reading and keep none between ticks.
void TCDebugThread::Threads(TReceiveThread *threads[TThreadDebugFigures::Lines])
{
    for (int line = 0; line < TThreadDebugFigures::Lines; ++line)
        threads[line] = LinkHost ? LinkHost->ReceiveThread(line) : nullptr;
}

void TCDebugThread::TimerTimer()
{
    // A tick that takes longer than the interval never piles up behind itself.
    Timer_->stop();
    TReceiveThread *threads[TThreadDebugFigures::Lines] = {};
    Threads(threads);
    ShowFigures(TThreadDebugFigures::Read(threads, WinComms, DataManager));
    // The interval counts from the end of the reading, so the real period is one second plus the
    // time the reading took.
    Timer_->start();
}

void TCDebugThread::ShowFigures(const TThreadDebugFigures &f)
{
    // The figures are indexed by row and then line, both from 0, while row 0 and column 0 of the
    // grids hold titles: Action[0][0] goes to cell 1, 1.
    for (int line = 0; line < TThreadDebugFigures::Lines; ++line) {
        for (int r = 0; r < TThreadDebugFigures::ActionRows; ++r)
            SetCell(StringGrid1_, r + 1, line + 1, f.Action[r][line]);
        for (int r = 0; r < TThreadDebugFigures::CodeRows; ++r) {
            SetCell(StringGrid2_, r + 1, line + 1, f.Reads[r][line]);
            SetCell(StringGrid3_, r + 1, line + 1, f.Writes[r][line]);
        }
    }
    Label_Note_->setText(f.Note());
}

void TCDebugThread::BitBtnClick()
{
    // Reads again straight after the reset, so the cells change with the click and not at the next
    // tick. Both calls get the same thread pointers.
    TReceiveThread *threads[TThreadDebugFigures::Lines] = {};
    Threads(threads);
    TThreadDebugFigures::Reset(threads, WinComms);
    ShowFigures(TThreadDebugFigures::Read(threads, WinComms, DataManager));
}
