/*
 * Edits 32 names in a two-column grid and writes them to SystemData when the user confirms. Run
 * creates the dialog and blocks in exec; FormShow fills the grid through SyncNames and OkClick
 * stores it through the same method, so edits stay in the grid until then. Grid row r stands for
 * names[r - 1], row 0 being the titles. Without SystemData the grid opens with blank names and OK
 * stores nothing.
 */
#include "VMKMasterCWPSetting.h"

#include "MultiWave.h"
#include "SystemData.h"
#include "WindowPlace.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include <cstring>

QPointer<TCWPSetting> CWPSetting;

TCWPSetting::TCWPSetting(QWidget *owner) : TVmkDialog(owner, QStringLiteral("CWPSetting"))
{
    SetKeepsPosition(false);
    // The dialog is deleted once it closes, so Run reads nothing from it after exec but the
    // returned result.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Work Position Setting"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);

    StringGrid_ = MakeControl<QTableWidget>(this, "StringGrid1", "TStringGrid", 33, 2);
    StringGrid_->horizontalHeader()->hide();
    StringGrid_->verticalHeader()->hide();
    StringGrid_->verticalHeader()->setDefaultSectionSize(20);
    StringGrid_->setColumnWidth(0, 40);
    StringGrid_->setColumnWidth(1, 120);
    StringGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StringGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only the names are edited in place; row 0 and column 0 are the fixed ones.
    StringGrid_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked
                                 | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    for (int r = 0; r < 33; ++r) {
        for (int c = 0; c < 2; ++c) {
            auto *item = new QTableWidgetItem;
            // Fixed cells lack the selectable and editable flags, so the edit triggers set above
            // have no effect on them.
            const bool fixed = r == 0 || c == 0;
            item->setFlags(fixed ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
            item->setTextAlignment(fixed ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
            if (fixed)
                item->setBackground(palette().button());
            StringGrid_->setItem(r, c, item);
        }
    }
    StringGrid_->item(0, 0)->setText(QStringLiteral("No"));
    StringGrid_->item(0, 1)->setText(QStringLiteral("Name"));
    for (int r = 1; r <= 32; ++r)
        StringGrid_->item(r, 0)->setText(QString::asprintf("%02d", r));
    StringGrid_->setGeometry(8, 8, 180, 300);

    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("OK"));
    BitBtn2_ = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Cancel"));
    BitBtn1_->setGeometry(8, 316, 86, 28);
    BitBtn2_->setGeometry(102, 316, 86, 28);
    connect(BitBtn1_, &QPushButton::clicked, this, [this] { OkClick(); });
    // Run takes 1 alone for OK; the 2 given here, like the result of the window's close button,
    // counts as not confirmed.
    connect(BitBtn2_, &QPushButton::clicked, this, [this] { done(2); });
    setFixedSize(196, 352);
    FormCreated();
}

TCWPSetting::~TCWPSetting()
{
    // The global is cleared only if it still points to this dialog, so one created later keeps its
    // entry.
    if (CWPSetting == this)
        CWPSetting = nullptr;
}

bool TCWPSetting::Run(QWidget *owner)
{
    CWPSetting = new TCWPSetting(owner);
    return CWPSetting->exec() == 1;
}

void TCWPSetting::FormShow()
{
    CentreOverMainWindow(this);
    if (SystemData)
        SyncNames(SystemData->WorkPositionName_, false);
    // Row 1, column 1 is the first name, the first cell that can be edited.
    StringGrid_->setCurrentCell(1, 1);
}

void TCWPSetting::SyncNames(char names[32][16], bool store)
{
    if (!store) {
        for (int r = 1; r <= 32; ++r)
            StringGrid_->item(r, 1)->setText(FieldText(names[r - 1], 16));
        return;
    }
    // The texts are gathered before anything is stored; the shortened versions then go back into
    // the cells, so the grid shows what was kept.
    QStringList texts;
    for (int r = 1; r <= 32; ++r)
        texts << StringGrid_->item(r, 1)->text();
    QStringList cut;
    StoreWorkPositionNames(texts, names, &cut);
    for (int r = 1; r <= 32; ++r)
        StringGrid_->item(r, 1)->setText(cut[r - 1]);
}

void TCWPSetting::OkClick()
{
    // A cell still being typed in counts: leaving it commits its editor.
    StringGrid_->setCurrentItem(nullptr);
    // This must follow the commit above, or the text still in the editor would be missed.
    if (SystemData)
        SyncNames(SystemData->WorkPositionName_, true);
    done(1);
}
