/*
 * Lets the user gather reference waves: the results of a data file are listed, ticked rows go to a
 * chosen list, and OK reads their waves into the caller's list. The listing reports back through
 * signals. ListRecords starts it, and ListingFinished decides what follows: a waiting restart, the
 * end of an abandoned dialog, or idle. While it runs, the filters and the buttons that edit the
 * chosen list are disabled and closing is refused. The caller's list must outlive the dialog.
 */
#include "VMKMasterCZoneF.h"

#include "DBModule.h"
#include "DataFileDialogs.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "Msge.h"
#include "SystemData.h"
#include "WaveRowModel.h"
#include "WindowPlace.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>

#include <algorithm>
#include <cstring>

QPointer<TCZoneF> CZoneF;

namespace {
const QString kSection = QStringLiteral("CZoneF");
constexpr int kResultOk = 1, kResultCancel = 2;
const char *const kJudgeItems[5] = {"ALL", "OK", "NG", "ALARM", "STOP"};
// Paired with kJudgeItems by index: "NG" at index 2 carries 8. The settings store the index, so
// reordering the entries would change what a saved JudgeIndex selects.
const int kJudgeValues[5] = {0, 4, 8, 1, 2};

QTableView *MakeList(QWidget *parent, const char *name, QAbstractItemView::SelectionMode mode)
{
    auto *v = MakeControl<QTableView>(parent, name, "TListView");
    // Whole-row selection is what lets selectedRows() find the row that Delete removes.
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(mode);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->verticalHeader()->hide();
    v->verticalHeader()->setDefaultSectionSize(18);
    v->horizontalHeader()->setDefaultSectionSize(70);
    return v;
}
}

TCZoneF *TCZoneF::CreateWithList(QWidget *owner, STREFERENCEWAVELIST &list)
{
    // Only one such dialog exists at a time: an earlier one is deleted before the new one is made.
    delete CZoneF.data();
    CZoneF = new TCZoneF(owner, list);
    return CZoneF;
}

TCZoneF *TCZoneF::CreateWithList(QWidget *owner, int *, STREFERENCEWAVELIST &list)
{
    // The int pointer is ignored; both overloads do the same.
    return CreateWithList(owner, list);
}

TCZoneF::TCZoneF(QWidget *owner, STREFERENCEWAVELIST &list)
    : TVmkDialog(owner, QStringLiteral("CZoneF")), list_(list), db_(std::make_unique<TDBModule>())
{
    // The dialog frees itself once closed, so CZoneF can be null afterwards, and a plain pointer
    // to it must not be kept past that.
    setAttribute(Qt::WA_DeleteOnClose);
    SetResizable(true);
    setWindowTitle(QStringLiteral("Data select"));

    SNo_ = MakeControl<QComboBox>(this, "SNo", "TComboBox");
    PNo_ = MakeControl<QComboBox>(this, "PNo", "TComboBox");
    Jud_ = MakeControl<QComboBox>(this, "Jud", "TComboBox");
    SNo_->addItem(QStringLiteral("ALL"), 0);
    for (int u = 1; u <= 32; ++u)
        SNo_->addItem(QString::asprintf("%2.2d", u), u);
    PNo_->addItem(QStringLiteral("ALL"), 0);
    for (int p = 1; p <= 31; ++p)
        PNo_->addItem(QString::asprintf("%2.2d", p), p);
    for (int j = 0; j < 5; ++j)
        Jud_->addItem(QLatin1String(kJudgeItems[j]), kJudgeValues[j]);
    // activated comes only from the user, so restoring the saved filters in FormShow does not
    // start a listing.
    for (QComboBox *box : {SNo_, PNo_, Jud_})
        connect(box, &QComboBox::activated, this, [this] { ListRecords(); });
    Nam_ = MakeControl<QLabel>(this, "Nam", "TPanel");
    Nam_->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    QStringList found, chosen;
    for (int c = 0; c < ZONEF_COLUMNS; ++c) {
        found << QLatin1String(kZoneFFoundTitles[c]);
        chosen << QLatin1String(kZoneFChosenTitles[c]);
    }
    TWaveRowModel::TSource foundSource;
    // The sources read listing_ and chosen_ live and the models are handed no rows of their own.
    // After a change to chosen_, its model must therefore be reset.
    foundSource.rows = [this] { return int(listing_.Rows().size()); };
    foundSource.text = [this](int row, int column) {
        return SystemData ? ZoneFFoundCellText(*SystemData, listing_.Rows()[size_t(row)], column) : QString();
    };
    TWaveRowModel::TSource chosenSource;
    chosenSource.rows = [this] { return int(chosen_.size()); };
    chosenSource.text = [this](int row, int column) {
        return SystemData ? ZoneFChosenCellText(*SystemData, chosen_[size_t(row)], column) : QString();
    };
    ListView1_ = MakeList(this, "ListView1", QAbstractItemView::SingleSelection);
    Found_ = new TWaveRowModel(found, foundSource, true, ListView1_);
    ListView1_->setModel(Found_);
    ListView2_ = MakeList(this, "ListView2", QAbstractItemView::SingleSelection);
    ChosenModel_ = new TWaveRowModel(chosen, chosenSource, false, ListView2_);
    ListView2_->setModel(ChosenModel_);
    ListView2_->setColumnWidth(7, 130);     // the file name
    // This must follow setModel, which gives the view a new selection model; a connection made
    // earlier would be to the old one.
    connect(ListView2_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateButtons(); });

    Splitter1_ = MakeControl<QSplitter>(this, "Splitter1", "TSplitter", Qt::Vertical);
    Splitter1_->addWidget(ListView1_);
    auto *lower = new QWidget(Splitter1_);
    auto *lowerLayout = new QHBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(ListView2_, 1);
    auto *side = new QVBoxLayout;
    lowerLayout->addLayout(side);
    Splitter1_->addWidget(lower);

    const char *captions[6] = {"Open", "Add", "Delete", "Clear", "OK", "Cancel"};
    for (int t = 0; t < 6; ++t) {
        const QByteArray name = "BitBtn" + QByteArray::number(t + 1);
        BitBtn_[t] = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QLatin1String(captions[t]));
        BitBtn_[t]->setProperty("Tag", t);
        BitBtn_[t]->setAutoDefault(false);
        connect(BitBtn_[t], &QPushButton::clicked, this, [this, t] { BitBtnClick(t); });
    }
    BitBtn_[2]->setEnabled(false);
    // Delete, Clear, OK and Cancel stand beside the chosen list; Open and Add go to the top row.
    for (int t = 2; t < 6; ++t)
        side->addWidget(BitBtn_[t]);
    side->addStretch(1);

    auto *top = new QHBoxLayout;
    const struct {
        const char *name, *caption;
        QComboBox *box;
    } filters[] = {{"Label1", "SP No.:", SNo_}, {"Label2", "Prg No.:", PNo_}, {"Label3", "Judge:", Jud_}};
    for (const auto &f : filters) {
        top->addWidget(MakeControl<QLabel>(this, f.name, "TLabel", QLatin1String(f.caption)));
        top->addWidget(f.box);
    }
    top->addWidget(Nam_, 1);
    top->addWidget(BitBtn_[0]);
    top->addWidget(BitBtn_[1]);

    StatusBar_ = MakeControl<QStatusBar>(this, "StatusBar", "TStatusBar");
    StatusBar_->setSizeGripEnabled(false);
    const int widths[4] = {140, 50, 50, 50};
    for (int k = 0; k < 4; ++k) {
        Panel_[k] = new QLabel(StatusBar_);
        Panel_[k]->setMinimumWidth(widths[k]);
        StatusBar_->addWidget(Panel_[k], k == 3 ? 1 : 0);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Splitter1_, 1);
    layout->addWidget(StatusBar_);
    resize(820, 560);       // the chosen list whole, its file-name column included

    // Panel 0 shows the file name, panel 1 the running count, and panel 2 the progress, replaced
    // by the number of listed rows at the end.
    connect(&listing_, &TWaveListing::Counted, this, [this](int n) { Panel_[1]->setText(QString::number(n)); });
    connect(&listing_, &TWaveListing::RowsAdded, this, [this] { Found_->GrowWhileListing(); });
    connect(&listing_, &TWaveListing::Progress, this, [this](const QString &text) { Panel_[2]->setText(text); });
    connect(&listing_, &TWaveListing::Finished, this, &TCZoneF::ListingFinished);
    FormCreated();
    // Kept because the button reads "Cancel" while a listing runs and must get its caption back.
    openCaption_ = BitBtn_[0]->text();
    BitBtn_[0]->setToolTip(openCaption_);
}

TCZoneF::~TCZoneF()
{
    if (CZoneF == this)
        CZoneF = nullptr;
}

void TCZoneF::FormShow()
{
    CentreOverMainWindow(this);
    ReadWriteSettings(0);
    Found_->Reset();
    for (QLabel *p : Panel_)
        p->clear();
    // Editing happens on this copy, so leaving with Cancel keeps the caller's list as it was.
    chosen_ = ChosenFromList(list_);
    ChosenModel_->Reset();
    UpdateButtons();
    BitBtn_[0]->setFocus();
}

void TCZoneF::ListFile(const QString &path)
{
    currentFile_ = path;
    ListRecords();
}

void TCZoneF::ListRecords()
{
    if (currentFile_.isEmpty())
        return;         // no file chosen yet: the list stays empty
    if (listing_.IsListing()) {
        // A running listing is not restarted directly: it is stopped, and ListingFinished calls
        // this method again. The flag is set before Stop so that it is in place whenever the end
        // is reported.
        listPending_ = true;
        listing_.Stop();
        return;
    }
    listPending_ = false;
    for (QComboBox *box : {SNo_, PNo_, Jud_})
        box->setEnabled(false);
    BitBtn_[0]->setText(QStringLiteral("Cancel"));
    // This tooltip holds the path that belongs to the listed rows, and AddChosen reads it from
    // here. currentFile_ may already name another file if ListFile was called during a listing and
    // the restart was then cancelled.
    StatusBar_->setToolTip(currentFile_);
    Panel_[0]->setText(QFileInfo(currentFile_).fileName());
    Panel_[2]->clear();
    listing_.Start(currentFile_, ZoneFCondition(SNo_->currentData().toInt(), PNo_->currentData().toInt(),
                                                Jud_->currentData().toInt()));
    Found_->Reset();
    // Comes after Start because it asks listing_ whether it is running.
    UpdateButtons();
}

void TCZoneF::ListingFinished(int outcome)
{
    Found_->Grow();
    BitBtn_[0]->setText(openCaption_);
    for (QComboBox *box : {SNo_, PNo_, Jud_})
        box->setEnabled(true);
    Panel_[2]->setText(QString::number(Found_->rowCount()));
    // Tested first, so an abandoned dialog closes without a warning and without starting again.
    if (abandoned_) {
        done(kResultCancel);
        return;
    }
    // A stopped listing gives no warning, and the rows found so far stay in the list for ticking.
    if (outcome == TWaveListing::Failed && Msge)
        Msge->Warning(9);
    if (listPending_) {
        ListRecords();
        return;
    }
    UpdateButtons();
}

void TCZoneF::UpdateButtons()
{
    // OK and Cancel are not touched here. Delete needs a selected row as well as an idle listing.
    const bool idle = !listing_.IsListing();
    BitBtn_[1]->setEnabled(idle);
    BitBtn_[3]->setEnabled(idle);
    BitBtn_[2]->setEnabled(idle && ListView2_->selectionModel()->hasSelection());
}

void TCZoneF::SetFoundTicked(int row, bool on)
{
    Found_->SetChecked(row, on);
}

void TCZoneF::SelectChosen(int row)
{
    // A row outside the list clears the selection instead.
    if (row >= 0 && row < ChosenModel_->rowCount())
        ListView2_->selectionModel()->select(ChosenModel_->index(row, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        ListView2_->selectionModel()->clearSelection();
}

void TCZoneF::BitBtnClick(int tag)
{
    switch (tag) {
    case 0: {
        if (listing_.IsListing()) {
            // The same button stops a running listing. Dropping the pending flag keeps
            // ListingFinished from starting it again.
            listPending_ = false;
            listing_.Stop();
            return;
        }
        TDataFileDialog d = DayFileDialog(false, QFileInfo(rememberedFile_).absolutePath());
        d.Multiple = false;
        d.FileName = rememberedFile_;
        const QStringList chosen = RunDataFileDialog(this, d);
        if (chosen.isEmpty())
            return;
        // Written to the settings when the dialog closes, so the next one starts from this file.
        rememberedFile_ = chosen.first();
        ListFile(chosen.first());
        return;
    }
    case 1: AddChosen(); return;
    case 2: {
        const QModelIndexList rows = ListView2_->selectionModel()->selectedRows();
        if (rows.isEmpty())
            return;
        // The model shows chosen_ in its own order, so the row number is also the index to erase.
        chosen_.erase(chosen_.begin() + rows.first().row());
        ChosenModel_->Reset();
        // Qt drops the selection on a model reset without emitting selectionChanged, so the
        // buttons are brought up to date by hand.
        UpdateButtons();
        return;
    }
    case 3:
        chosen_.clear();
        ChosenModel_->Reset();
        UpdateButtons();
        return;
    case 4: LoadSelectedWaves(); return;
    case 5: done(kResultCancel); return;
    default: return;
    }
}

void TCZoneF::AddChosen()
{
    if (listing_.IsListing())
        return;
    std::vector<VMKNUME> ticked;
    // Ticked row numbers are indexes into the listing's rows; the rows are copied because the next
    // listing replaces them.
    for (int r : Found_->CheckedRows())
        ticked.push_back(listing_.Rows()[size_t(r)]);
    if (ticked.empty())
        return;
    const QString path = StatusBar_->toolTip();
    // The reference list keeps a path in 260 bytes: a longer one could not be read back.
    if (!ChosenPathFits(path)) {
        ToolWarning(this, ToolText(kSection, QStringLiteral("PathTooLong"),
                                   QStringLiteral("The path of this data file is too long for a reference wave.")));
        return;
    }
    ::AddChosen(chosen_, ticked, path);
    ChosenModel_->Reset();
    UpdateButtons();
}

void TCZoneF::LoadSelectedWaves()
{
    // With nothing chosen, OK does nothing and the dialog stays open.
    if (chosen_.empty())
        return;
    // Every wave is read into a scratch list first: the caller's list changes only when all could.
    auto scratch = std::make_unique<STREFERENCEWAVELIST>();
    // Returns the index of the first entry that could not be read, or a negative number when all
    // were. A result of 2 selects the third row, and the dialog stays open for the user to remove
    // it.
    const int failed = ReadChosenWaves(*db_, chosen_, *scratch);
    if (failed >= 0) {
        if (Msge)
            Msge->Warning(101);
        SelectChosen(failed);
        return;
    }
    // The list is copied as raw bytes, so its type must stay free of members that own memory, such
    // as a QString or a vector.
    std::memcpy(static_cast<void *>(&list_), scratch.get(), sizeof list_);
    done(kResultOk);
}

// Ends the dialog with the Cancel result even during a listing, when an ordinary close is refused:
// it stops the listing and leaves the closing to ListingFinished. Both flags are set before Stop,
// so they are in place when the end is reported.
void TCZoneF::Abandon()
{
    if (!listing_.IsListing()) {
        done(kResultCancel);
        return;
    }
    abandoned_ = true;
    listPending_ = false;
    listing_.Stop();
}

bool TCZoneF::FormCloseQuery()
{
    if (listing_.IsListing())
        return false;
    // Filters and file name are saved on any close that is let through, not just after OK.
    ReadWriteSettings(1);
    return true;
}

void TCZoneF::reject()
{
    // Escape arrives here; it gives result 2 like the Cancel button, where Qt's own reject would
    // give 0.
    done(kResultCancel);
}

void TCZoneF::ReadWriteSettings(int direction)
{
    const struct {
        const char *key;
        QComboBox *box;
    } lists[] = {{"SpindleIndex", SNo_}, {"ProgramIndex", PNo_}, {"JudgeIndex", Jud_}};
    if (direction == 0) {
        const TIniFile ini(FormsIni::Path());
        // A saved index outside the list is pulled to its nearest end: with five judge entries, 9
        // becomes 4 and -1 becomes 0. The boxes are filled in the constructor, so the upper limit
        // is never below 0.
        for (const auto &l : lists)
            l.box->setCurrentIndex(std::clamp(ini.ReadInteger(kSection, QLatin1String(l.key), 0), 0, l.box->count() - 1));
        // Until a file has been remembered, the data folder from SystemData stands in for it.
        rememberedFile_ = ini.ReadString(kSection, QStringLiteral("OpenFileName"),
                                         SystemData ? SystemData->Folder_.DataSave : QString());
        return;
    }
    TIniFile ini(FormsIni::Path());
    for (const auto &l : lists)
        ini.WriteInteger(kSection, QLatin1String(l.key), l.box->currentIndex());
    ini.WriteString(kSection, QStringLiteral("OpenFileName"), rememberedFile_);
}
