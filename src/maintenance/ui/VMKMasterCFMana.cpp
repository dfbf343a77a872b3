/*
 * Lists the files of one kind and renames, shows, hides, deletes or annotates the selected ones;
 * it also holds the dialogs for text input, automatic deletion and memo list optimization.
 * RefreshList fetches files_ from manager_ and ShowFiles rebuilds the rows from it; an operation
 * takes its paths from the selected rows and then fetches again. Memo lists are loaded when the
 * window is shown and written back when it closes, so work on their files in between has to save
 * and reload them. The settings dialogs change SystemData->Maintenance_ in memory.
 */
#include "VMKMasterCFMana.h"

#include "DateText.h"
#include "FolderSetting.h"
#include "Keypad.h"
#include "FormsIni.h"
#include "Msge.h"
#include "ProgramFolder.h"
#include "ServiceListUi.h"
#include "SystemData.h"
#include "UnitSettingUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstring>

QPointer<TCFMana> CFMana;

namespace FileManagerSeams {
// Returns a reference to the stored function, so a caller can replace the dialog by assigning
// another one. The default is built on the first call and opens the real dialog. BitBtnClick tests
// for an empty function and then does nothing.
TInputDialog &InputSeam()
{
    static TInputDialog seam = [](QWidget *owner, const QString &text, QString *result) {
        return TCFManaI::CreateWithText(text, owner, result);
    };
    return seam;
}
TDialogRunner &AutoDeleteSeam()
{
    static TDialogRunner seam = [](QWidget *owner) {
        // The dialog does not write its settings itself: Store runs only after OK, so Cancel
        // leaves Maintenance_ as it was.
        TCFManaM dialog(owner);
        if (dialog.exec() == QDialog::Accepted)
            dialog.Store();
    };
    return seam;
}
TDialogRunner &OptimizationSeam()
{
    static TDialogRunner seam = [](QWidget *owner) {
        // An owner that is not a TCFMana casts to null, and the dialog then skips saving and
        // reloading the memo lists.
        TCFManaO dialog(qobject_cast<TCFMana *>(owner), owner);
        dialog.exec();
    };
    return seam;
}
} // namespace FileManagerSeams

namespace {
const QString kSection = QStringLiteral("CFMana");
constexpr int kQuestionDelete = 5;
constexpr int kQuestionOptimize = 98;
constexpr int kWarningShowHide = 99;
constexpr int kWarningFile = 9;
// The full path travels with column 0 of a row, because the visible name alone does not identify
// the file.
constexpr int kPathRole = Qt::UserRole + 1;

// An empty setting means the default folder. The constructor calls this once and passes the result
// to manager_, so a folder changed later is picked up by the next window.
QString DataFolder()
{
    FFOLDER folder;
    ReadWriteFolderFile(folder, 0);
    return folder.DataSave.isEmpty() ? DefaultDataFolder() : folder.DataSave;
}

QString InUseText(const QString &path)
{
    return QStringLiteral("%1 is the day file the collection is writing now; it is left as it is.")
        .arg(QFileInfo(path).fileName());
}
} // namespace

TCFMana::TCFMana(QWidget *owner) : TVmkForm(owner, QStringLiteral("CFMana"))
{
    CFMana = this;
    // Closing destroys the window, so code outside must hold it through a guarded pointer such as
    // CFMana and not a raw one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("File manager"));
    SetResizable(true);
    // Wider than the design's 669 x 224: the list's minimum width and the eight buttons with
    // their whole captions do not fit in that frame with this platform's fonts and margins.
    SetDesignSize(720, 240);
    auto *syuLabel = MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("File type:"));
    Syu_ = MakeControl<QComboBox>(this, "Syu", "TComboBox");
    // An entry has two identities: its Flag, stored as item data, and its index, which equals the
    // position in Kinds(). List() is given the Flag, the file operations the index.
    for (const FileManager::TKind &k : FileManager::Kinds())
        Syu_->addItem(k.Caption, k.Flag);
    // No kind is selected at first, so the list stays empty until the user picks one.
    Syu_->setCurrentIndex(-1);
    auto *subLabel = MakeControl<QLabel>(this, "Label2", "TLabel", QStringLiteral("Tool type:"));
    Sub_ = MakeControl<QComboBox>(this, "Sub", "TComboBox");
    Sub_->setEnabled(false);
    connect(Syu_, &QComboBox::activated, this, [this] { ComboBoxChange(); });
    connect(Sub_, &QComboBox::activated, this, [this] { RefreshList(); });

    ListView_ = ServiceListUi::MakeReportList(
        this, "ListView", {{"Name", 200, false}, {"Size", 90, false}, {"Date", 130, false}, {"Memo", 220, false}});
    ListView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView_->setMinimumSize(661, 97);
    ListView_->header()->setSectionsClickable(true);
    connect(ListView_->header(), &QHeaderView::sectionClicked, this, [this](int c) { ListViewColumnClick(c); });

    auto *status = MakeControl<QStatusBar>(this, "StatusBar", "TStatusBar");
    status->setSizeGripEnabled(false);
    Panel0_ = new QLabel(status);
    Panel0_->setMinimumWidth(50);
    Panel0_->setAlignment(Qt::AlignCenter);
    status->addWidget(Panel0_);

    auto *top = new QHBoxLayout;
    top->addWidget(syuLabel);
    top->addWidget(Syu_);
    top->addWidget(subLabel);
    top->addWidget(Sub_);
    top->addStretch();
    auto *bottom = new QHBoxLayout;
    static const char *const captions[8] = {"Rename", "Show", "Hide", "Delete", "Memo", "AutoDelete",
                                            "Optimization", "Close"};
    // The tag is the case number in BitBtnClick, so captions and switch must keep the same order.
    // Object names count from 1: "Delete" has tag 3 and is BitBtn4.
    for (int tag = 0; tag < 8; ++tag) {
        const QByteArray name = "BitBtn" + QByteArray::number(tag + 1);
        auto *b = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QString::fromLatin1(captions[tag]));
        b->setProperty("Tag", tag);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        bottom->addWidget(b);
        buttons_[tag] = b;
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ListView_, 1);
    layout->addLayout(bottom);
    layout->addWidget(status);
    // Keeps the window type bits and names the wanted title bar parts one by one; a maximize
    // button is not among them.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // FormShow and the button handlers use manager_ without a null test, so it has to exist before
    // the window is shown.
    manager_ = std::make_unique<FileManager::TFileManager>(ProgramFolder::Path(), DataFolder());
    FormCreated();
}

TCFMana::~TCFMana()
{
    if (CFMana == this)
        CFMana = nullptr;
}

// Stored column widths are applied after the date column has been fitted, so a saved width wins.
// The memo lists are loaded here, before any kind can be listed.
void TCFMana::FormShow()
{
    ServiceListUi::FitDateColumn(ListView_, 2);
    ServiceListUi::ColumnWidths(ListView_, kSection, QStringLiteral("ListViewColumns%1"), 0);
    manager_->MemoListOp(0, -1);
    ListView_->clear();
    files_.clear();
    FillToolTypes();
}

// The memo lists are written back first; edits made through the Memo button go to the lists in
// memory. Column widths are saved from the normal window state alone, so a maximized layout does
// not replace them.
bool TCFMana::FormCloseQuery()
{
    manager_->MemoListOp(1, -1);
    if (!isMaximized() && !isMinimized())
        ServiceListUi::ColumnWidths(ListView_, kSection, QStringLiteral("ListViewColumns%1"), 1);
    return true;
}

// The first entry is empty and stands for no tool type; ComboBoxChange selects it when the program
// kind is chosen.
void TCFMana::FillToolTypes()
{
    Sub_->clear();
    Sub_->addItem(QString());
    Sub_->addItems(manager_->ToolTypes());
    Sub_->setCurrentIndex(-1);
}

// This index, not the Flag, is what the rename, show, hide, delete and memo calls expect. It is -1
// while no kind is chosen.
int TCFMana::KindIndex() const
{
    return Syu_->currentIndex();
}

// Only program files are narrowed by tool type. For other kinds the box is disabled and emptied,
// and RefreshList then passes an empty tool type.
void TCFMana::ComboBoxChange()
{
    const bool program = Syu_->currentData().toInt() == FILETYPE_PROGRAM;
    Sub_->setEnabled(program);
    Sub_->setCurrentIndex(program ? 0 : -1);
    RefreshList();
}

// Replaces files_ as a whole, so an order chosen by a column click is lost with the old list.
void TCFMana::RefreshList()
{
    if (KindIndex() < 0) {
        files_.clear();
    } else {
        files_ = manager_->List(Syu_->currentData().toInt(), Sub_->isEnabled() ? Sub_->currentText() : QString());
    }
    ShowFiles();
}

// Builds the rows anew in the order of files_, which also drops the selection. Hidden files are
// shown in red across all four columns.
void TCFMana::ShowFiles()
{
    ListView_->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(int(files_.size()));
    const QString pattern = QStringLiteral("ddddd hh:nn:ss");
    for (const FileManager::TManagedFile &f : files_) {
        auto *item = new QTreeWidgetItem(
            QStringList {f.Name, QString::number(f.Size),
                         SystemData ? SystemData->FormatDateTime(pattern, DateText::Encode(f.Time)) : f.Time.toString(),
                         f.Memo});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setData(0, kPathRole, f.Path);
        if (f.Hidden)
            for (int c = 0; c < 4; ++c)
                item->setForeground(c, QColor(Qt::red));
        items << item;
    }
    ListView_->addTopLevelItems(items);
    Panel0_->setText(QString::number(files_.size()));
}

// Sorts files_ itself and not the rows, then redraws without reading the folder again, so list and
// rows stay in step.
void TCFMana::ListViewColumnClick(int column)
{
    const QString pattern = QStringLiteral("ddddd hh:nn:ss");
    FileManager::SortFiles(files_, column, [pattern](const QDateTime &t) {
        return SystemData ? SystemData->FormatDateTime(pattern, DateText::Encode(t)) : t.toString(Qt::ISODate);
    });
    ShowFiles();
}

// Walks the rows from top to bottom, so the paths come in display order and first() is the topmost
// selected row. They are copies and remain valid after RefreshList has deleted the rows.
QStringList TCFMana::SelectedPaths() const
{
    QStringList paths;
    for (int i = 0; i < ListView_->topLevelItemCount(); ++i)
        if (ListView_->topLevelItem(i)->isSelected())
            paths << ListView_->topLevelItem(i)->data(0, kPathRole).toString();
    return paths;
}

void TCFMana::BitBtnClick(int tag)
{
    const QStringList selected = SelectedPaths();
    const int kind = KindIndex();
    // Tags 0 to 4 work on files and need a selection and a kind; 5 to 7 do not. Rename and Memo
    // then take the first path, while Show, Hide and Delete go through all of them.
    if (tag <= 4 && (selected.isEmpty() || kind < 0))
        return;
    switch (tag) {
    case 0: {
        const QString path = selected.first();
        QString text;
        // The text offered is the name without its last suffix: "a.b.txt" gives "a.b". Cancel and
        // an empty answer both leave the file alone.
        if (!FileManagerSeams::InputSeam() ||
            !FileManagerSeams::InputSeam()(this, QFileInfo(path).completeBaseName(), &text) || text.isEmpty())
            return;
        QString reason;
        const QString target = manager_->RenamedPath(path, text, &reason);
        // An empty target means the new name was refused; the reason is shown and nothing is
        // renamed.
        if (target.isEmpty()) {
            if (Msge)
                Msge->WarningDetail(kWarningShowHide, reason);
            return;
        }
        if (manager_->RenameManagedFile(kind, path, target) == FileManager::FM_IN_USE && Msge)
            Msge->WarningDetail(kWarningShowHide, InUseText(path));
        RefreshList();
        return;
    }
    case 1:
    case 2:
        // The tag doubles as the operation code, 1 for show and 2 for hide. A file that fails
        // brings a warning and the loop goes on with the next one.
        for (const QString &path : selected) {
            QString now;
            const FileManager::TFileOpResult r = manager_->ShowHideFile(kind, path, tag, &now);
            if ((r == FileManager::FM_FAILED || r == FileManager::FM_IN_USE) && Msge)
                Msge->Warning(kWarningShowHide);
        }
        RefreshList();
        return;
    case 3:
        // Without Msge the question cannot be asked, and then nothing is deleted.
        if (!Msge || Msge->Question(kQuestionDelete, false) != MessageBoxResult::Yes)
            return;
        for (const QString &path : selected)
            if (manager_->DeleteManagedFile(kind, path) == FileManager::FM_IN_USE && Msge)
                Msge->WarningDetail(kWarningFile, InUseText(path));
        RefreshList();
        return;
    // Operation 2 fetches the present memo as the text to edit and operation 3 stores the answer.
    // Unlike Rename, an empty answer is accepted, so a memo can be emptied.
    case 4: {
        const QString path = selected.first();
        QString memo, text;
        manager_->MemoListOp(2, kind, path, &memo);
        if (!FileManagerSeams::InputSeam() || !FileManagerSeams::InputSeam()(this, memo, &text))
            return;
        manager_->MemoListOp(3, kind, path, nullptr, text);
        RefreshList();
        return;
    }
    case 5:
        if (FileManagerSeams::AutoDeleteSeam())
            FileManagerSeams::AutoDeleteSeam()(this);
        return;
    case 6:
        if (FileManagerSeams::OptimizationSeam())
            FileManagerSeams::OptimizationSeam()(this);
        return;
    case 7: close(); return;
    default: return;
    }
}

// ---- Input ----

TCFManaI::TCFManaI(const QString &text, QWidget *owner) : TVmkDialog(owner, QStringLiteral("CFManaI"))
{
    setWindowTitle(QStringLiteral("Input"));
    SetKeepsPosition(false);
    Edit1_ = MakeControl<QLineEdit>(this, "Edit1", "TEdit", text);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Edit1_);
    layout->addWidget(buttons);
    FormCreated();
}

// *result is written only on OK; after Cancel the caller's string is unchanged and false is
// returned.
bool TCFManaI::CreateWithText(const QString &text, QWidget *owner, QString *result)
{
    TCFManaI dialog(text, owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *result = dialog.Edit1_->text();
    return true;
}

// ---- Auto delete ----

TCFManaM::TCFManaM(QWidget *owner) : TVmkDialog(owner, QStringLiteral("CFManaM"))
{
    setWindowTitle(QStringLiteral("Auto delete"));
    const FMAINTENANCE m = SystemData ? SystemData->Maintenance_ : FMAINTENANCE {};
    auto *wave = MakeControl<QGroupBox>(this, "GroupBox1", "TGroupBox", QStringLiteral("Wave file delete"));
    CheckBox1_ = MakeControl<QCheckBox>(wave, "CheckBox1", "TCheckBox", QStringLiteral("Specified days"));
    CheckBox2_ = MakeControl<QCheckBox>(wave, "CheckBox2", "TCheckBox", QStringLiteral("Total file size"));
    Edit1_ = MakeControl<QLineEdit>(wave, "Edit1", "TEdit", QString::number(m.SpecifiedDays));
    Edit2_ = MakeControl<QLineEdit>(wave, "Edit2", "TEdit", QString::number(m.TotalFileSize));
    CheckBox1_->setChecked(m.Flg1 != 0);
    CheckBox2_->setChecked(m.Flg2 != 0);
    // The structure is zeroed and at most size - 1 bytes are copied, so the last byte stays 0 and
    // a title or unit that is too long is cut but still terminated.
    auto range = [](double max, const char *title, const char *unit) {
        STKEYRANGE r {};
        r.Min = 1;
        r.Max = max;
        std::strncpy(r.title, title, sizeof r.title - 1);
        std::strncpy(r.unit, unit, sizeof r.unit - 1);
        return r;
    };
    // The keypad is given 1 to 4000 days here and 1 to 999999 MB below. The limits are built when
    // the keypad asks for them, which is why the lambdas take range by value.
    UnitSettingUi::AttachSettingKeypad(Edit1_, [range] { return range(4000, "Day", "Day"); });
    UnitSettingUi::AttachSettingKeypad(Edit2_, [range] { return range(999999, "File size", "MB"); });
    auto *waveLayout = new QFormLayout(wave);
    auto *row1 = new QHBoxLayout;
    row1->addWidget(Edit1_);
    row1->addWidget(MakeControl<QLabel>(wave, "Label1", "TLabel", QStringLiteral("Day")));
    auto *row2 = new QHBoxLayout;
    row2->addWidget(Edit2_);
    row2->addWidget(MakeControl<QLabel>(wave, "Label2", "TLabel", QStringLiteral("MB")));
    waveLayout->addRow(CheckBox1_, row1);
    waveLayout->addRow(CheckBox2_, row2);
    auto *timing = MakeControl<QGroupBox>(this, "GroupBox2", "TGroupBox", QStringLiteral("Deletion timing"));
    Msg_ = MakeControl<QCheckBox>(timing, "Msg", "TCheckBox", QStringLiteral("At start"));
    Reg_ = MakeControl<QCheckBox>(timing, "Reg", "TCheckBox", QStringLiteral("Regular time"));
    Msg_->setChecked(m.AtStart != 0);
    Reg_->setChecked(m.RegularTime != 0);
    auto *timingLayout = new QVBoxLayout(timing);
    timingLayout->addWidget(Msg_);
    timingLayout->addWidget(Reg_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(wave);
    layout->addWidget(timing);
    layout->addWidget(buttons);
    FormCreated();
}

// Both numbers are stored even when their check box is off, so they are there when it is switched
// on again.
void TCFManaM::Store()
{
    if (!SystemData)
        return;
    FMAINTENANCE &m = SystemData->Maintenance_;
    m.Flg1 = CheckBox1_->isChecked() ? 1 : 0;
    m.Flg2 = CheckBox2_->isChecked() ? 1 : 0;
    m.AtStart = Msg_->isChecked() ? 1 : 0;
    m.RegularTime = Reg_->isChecked() ? 1 : 0;
    m.SpecifiedDays = Edit1_->text().toInt();      // not a number: 0
    // A number too large for an int also gives 0: "3000000000" is stored as 0.
    m.TotalFileSize = Edit2_->text().toInt();
}

// ---- Optimization ----

TCFManaO::TCFManaO(TCFMana *manager, QWidget *owner)
    : TVmkDialog(owner, QStringLiteral("CFManaO")), manager_(manager)
{
    setWindowTitle(QStringLiteral("Optimization"));
    auto *label = MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("File type:"));
    Syu_ = MakeControl<QComboBox>(this, "Syu", "TComboBox");
    for (const FileManager::TKind &k : FileManager::Kinds())
        Syu_->addItem(k.Caption, k.Flag);
    Ows_ = MakeControl<QCheckBox>(this, "Ows", "TCheckBox", QStringLiteral("Optimization when starting"));
    if (SystemData) {
        Ows_->setChecked(SystemData->Maintenance_.OptimizationStarting != 0);
        // The setting holds a Flag and is turned into a position in the list. Without SystemData
        // the first kind stays selected, as Qt selects the first item added to an empty box.
        Syu_->setCurrentIndex(FileManager::KindIndex(SystemData->Maintenance_.OptimizationFileType));
    }
    auto *start = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Start"));
    auto *close = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Close"));
    connect(start, &QPushButton::clicked, this, [this] { Start(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseDialog(); });
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(Syu_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(start);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(Ows_);
    layout->addLayout(buttons);
    FormCreated();
}

// Cleans the memo list of one kind on disk, between saving the lists in memory and loading them
// again. Without the reload, closing the file manager would write the old lists over the cleaned
// file. The dialog stays open and its settings are not stored here.
void TCFManaO::Start()
{
    const int kind = Syu_->currentIndex();
    if (kind < 0 || !Msge || Msge->Question(kQuestionOptimize, false) != MessageBoxResult::Yes)
        return;
    // The lists in memory go to their files first, so the cleaning sees every memo.
    if (manager_)
        manager_->Manager().MemoListOp(1, -1);
    TFileTypes types;
    // The box index is used directly in Kinds(), which holds because the constructor fills the box
    // in that order.
    OptimizeMemoList(MemoListFolder(ProgramFolder::Path()), types.Extension(FileManager::Kinds()[kind].Flag));
    if (manager_) {
        manager_->Manager().MemoListOp(0, -1);
        manager_->RefreshList();
    }
    Msge->Information(8);
}

// Runs from the Close button, and only this path stores the two settings. The kind is saved as its
// Flag, so the setting does not depend on the order of the list; with nothing selected the stored
// kind is kept.
void TCFManaO::CloseDialog()
{
    if (SystemData) {
        SystemData->Maintenance_.OptimizationStarting = Ows_->isChecked() ? 1 : 0;
        if (Syu_->currentIndex() >= 0)
            SystemData->Maintenance_.OptimizationFileType = Syu_->currentData().toInt();
    }
    accept();
}
