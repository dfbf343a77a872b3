/*
 * Shows one VMKNUME record as a two-column grid, names on the left and values on the right, and
 * opens the judge table for it. ShowFor reuses the open window or makes one, ShowResult copies the
 * record and refills the values, and FormShow writes the names. Mouse releases reach
 * StringGridMouseUp through eventFilter, and both a left click on the judge code row and the popup
 * menu end in OpenJudgeTable. CWaveOn points to the single instance.
 */
#include "VMKMasterCWaveOn.h"

#include "MultiWave.h"
#include "SystemData.h"
#include "VMKMasterCNumeJ.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTableWidget>

QPointer<TCWaveOn> CWaveOn;

namespace {
constexpr int kRowHeight = 16;
}

TCWaveOn::TCWaveOn(QWidget *owner) : TVmkForm(owner, QStringLiteral("CWaveOn"))
{
    // Deleting the former window keeps a single instance. Its destructor clears CWaveOn, so the
    // pointer must be set after the delete and not before.
    delete CWaveOn.data();
    CWaveOn = this;
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Numerical data"));
    // A tool window over its owner that stays on top, with the system menu only.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);

    StringGrid_ = MakeControl<QTableWidget>(this, "StringGrid", "TStringGrid", WAVEON_ROWS, 2);
    StringGrid_->horizontalHeader()->hide();
    StringGrid_->verticalHeader()->hide();
    // The minimum is lowered first so that it cannot stand in the way of the 16-pixel rows.
    StringGrid_->verticalHeader()->setMinimumSectionSize(8);
    StringGrid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    StringGrid_->setColumnWidth(0, 88);
    StringGrid_->setColumnWidth(1, 110);
    StringGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StringGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // An item view gets its mouse events on the viewport and its keys on the table itself, so the
    // filter goes on both.
    StringGrid_->viewport()->installEventFilter(this);
    StringGrid_->installEventFilter(this);      // Esc closes the window whoever has the focus
    for (int r = 0; r < WAVEON_ROWS; ++r) {
        for (int c = 0; c < 2; ++c) {
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            if (c == 0) {
                // Column 0 is the fixed column.
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(palette().button());
            }
            StringGrid_->setItem(r, c, item);
        }
    }
    StringGrid_->setGeometry(0, 0, 201, 579);
    setFixedSize(201, 579);

    PopupMenu_ = MakeControl<QMenu>(this, "PopupMenu1", "TPopupMenu");
    QAction *judge = PopupMenu_->addAction(QStringLiteral("JudgeTable"));
    judge->setObjectName(QStringLiteral("JudgeTable"));
    judge->setProperty("Tag", 1);
    connect(judge, &QAction::triggered, this, [this] { MenuItemClick(); });
    FormCreated();
}

TCWaveOn::~TCWaveOn()
{
    if (CWaveOn == this)
        CWaveOn = nullptr;
}

TCWaveOn *TCWaveOn::ShowFor(QWidget *owner, const VMKNUME &record)
{
    // An open view keeps the owner it was made with; owner counts only when a new view is created.
    TCWaveOn *w = CWaveOn ? CWaveOn.data() : new TCWaveOn(owner);
    w->ShowResult(record);
    w->show();
    w->raise();
    return w;
}

void TCWaveOn::FormShow()
{
    const QStringList names = WaveOnNames();
    // WaveOnNames must give at least WAVEON_ROWS names, in the row order of WaveOnValues.
    for (int r = 0; r < WAVEON_ROWS; ++r)
        StringGrid_->item(r, 0)->setText(names[r]);
}

void TCWaveOn::ShowResult(VMKNUME record)
{
    record_ = record;
    FillTable();
}

void TCWaveOn::FillTable()
{
    QStringList values;
    if (SystemData)
        values = WaveOnValues(*SystemData, record_);
    // Every row is rewritten, so without SystemData, or with a short list, the remaining cells go
    // blank instead of keeping the previous record's values.
    for (int r = 0; r < WAVEON_ROWS; ++r)
        StringGrid_->item(r, 1)->setText(r < values.size() ? values[r] : QString());
}

void TCWaveOn::OpenJudgeTable()
{
    CNumeJ = TCNumeJ::CreateForRecord(record_, this);
    const QPointer<QDialog> guarded(CNumeJ.data());
    // The callback rejects the dialog, which ends the exec below. The guarded pointer makes it do
    // nothing once the dialog is gone.
    const int id = BeginWork([guarded] {
        if (guarded)
            guarded->reject();
    });
    CNumeJ->exec();
    EndWork(id);
}

void TCWaveOn::StringGridMouseUp(Qt::MouseButton button, int row, int col, const QPoint &globalPos)
{
    if (col < 1)
        return;
    if (button == Qt::LeftButton) {
        // A left click opens nothing for a record whose Spindle is 0, while the menu opens the
        // table for that record too.
        if (row == WAVEON_JUDGECODE_ROW && record_.Spindle != 0)
            OpenJudgeTable();
    } else if (button == Qt::RightButton) {
        StringGrid_->setCurrentCell(row, col);
        PopupMenu_->popup(globalPos);
    }
}

void TCWaveOn::MenuItemClick()
{
    // Also for an empty record: the table then shows nothing judged.
    OpenJudgeTable();
}

void TCWaveOn::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        close();
        return;
    }
    TVmkForm::keyPressEvent(e);
}

// Esc pressed in the grid is consumed here, and keyPressEvent handles it elsewhere. A mouse
// release is still passed on, so the table keeps its own handling.
bool TCWaveOn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == StringGrid_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    if (watched == StringGrid_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        const QModelIndex at = StringGrid_->indexAt(me->position().toPoint());
        if (at.isValid())
            StringGridMouseUp(me->button(), at.row(), at.column(), me->globalPosition().toPoint());
    }
    return TVmkForm::eventFilter(watched, event);
}
