/*
 * Leads the user from a tool type through menu pages to a page of press values, then turns those
 * values into a program, a judge-table row or program-table entries. The constructor builds the
 * pages into a stack, registers their controls by name in hashes and restores the saved state.
 * Next moves to another page or, on a value page, checks a Controls() snapshot and has
 * GenerateProgram fill a template in a new editor. The two table buttons pass such a snapshot to
 * fill helpers and write the result into the window they open. Questions to the user go through
 * the replaceable functions in WizardSeams().
 */
#include "VMKMasterCAPrg.h"

#include "DisplayFormat.h"
#include "FormsIni.h"
#include "IniFile.h"
#include "Language.h"
#include "MainMenuModel.h"
#include "Msge.h"
#include "ProgramFolder.h"
#include "SystemData.h"
#include "ToolTable.h"
#include "TransferJob.h"
#include "VMKMasterAKeyN.h"
#include "VMKMasterCJudg.h"
#include "VMKMasterCProg.h"
#include "VMKMasterCTabl.h"
#include "VMKMasterMain.h"
#include "WindowRegistry.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>

// Set by the constructor, so with two wizards alive it points to the one created last.
QPointer<TCAPrg> CAPrg;

namespace {

// Section name shared by the settings in the forms INI file and the page captions in the language
// file; changing it orphans the values already stored.
const QString kSection = QStringLiteral("CAPrg");

// Indexed by page number, so the order has to follow the WizardPage constants. These go into the
// sheets' Caption property; the window title comes from hints_ instead.
const char *const kCaptions[kWizardPages] = {
    "Initialization", "Course select", "Simple menu", "General menu", "Proofreading menu", "Simple load",
    "Simple stroke", "General load", "General load A", "General stroke", "General stroke A", "General position",
    "General position A", "General constancy", "Proofreading load", "Proofreading stroke", "Proofreading backlash"};

// Readable labels for the value edits: "ForeignBodyLoad" -> "Foreign body load".
QString LabelOf(const QString &name)
{
    // Without an underscore indexOf gives -1, so mid(0) keeps the whole name.
    QString field = name.mid(name.indexOf(QLatin1Char('_')) + 1);
    QString out;
    for (int i = 0; i < field.size(); ++i) {
        const QChar ch = field.at(i);
        // A capital opens a new word just when the character before it is not a capital, so a run
        // of capitals stays together: "MaxLoad" becomes "Max load", while "IONo" becomes "IONo"
        // with no space.
        if (i > 0 && ch.isUpper() && !field.at(i - 1).isUpper())
            out += QLatin1Char(' ') + ch.toLower();
        else
            out += ch;
    }
    return out;
}

// A null result is a signal to the page builders: the label starts empty and is queued in
// loadUnitLabels_, because the load unit is a system setting and not a fixed text.
const char *UnitOf(int tag, int page)
{
    switch (tag) {
    case WizardTag::Speed: return "mm/s";
    case WizardTag::Stroke: return "mm";
    // The backlash page counts its times in seconds, the other pages in milliseconds.
    case WizardTag::Time: return page == WizardPage::ProofreadingBacklash ? "s" : "ms";
    default: return nullptr;     // the load unit
    }
}

// Shows the window as a child of the main window when there is one, and as a window of its own
// otherwise.
void ShowWindow(QWidget *w)
{
    if (Main)
        Main->ShowChild(w);
    else
        w->show();
}

} // namespace

TWizardSeams &WizardSeams()
{
    static TWizardSeams seams;
    static bool initialised = false;
    // The flag has to be set before the reset, because ResetWizardSeams calls back into this
    // function. The nested call then finds it true and returns the object; set afterwards, the two
    // would recurse without end.
    if (!initialised) {
        initialised = true;
        ResetWizardSeams();
    }
    return seams;
}

// Puts the real dialogs back in place of whatever was assigned, which also serves as the first
// initialisation.
void ResetWizardSeams()
{
    TWizardSeams &s = WizardSeams();
    s.keypad = [](QWidget *owner, const STKEYRANGE &range, const QString &initial) {
        return TAKeyN::Ask(owner, range, initial);
    };
    s.selectTool = [](QString *name, STTOOLDATA *tool) { return SelectToolTable(name, tool); };
    s.spindle = [](QWidget *owner, int &unit) {
        // The dialog deletes itself once exec() returns, because it carries WA_DeleteOnClose, so
        // the exec() result is the last thing that may be taken from it. The chosen number has
        // already reached unit by then, written by the OK handler.
        TCAPrgS *dialog = TCAPrgS::CreateWithUnit(&unit, owner);
        return dialog->exec() == QDialog::Accepted;
    };
}

// The order matters here: the pages must exist before the settings can be read into their
// controls, and the saved tool type must be read before its limits are looked up.
TCAPrg::TCAPrg(QWidget *owner) : TVmkForm(owner, QStringLiteral("CAPrg"))
{
    CAPrg = this;
    setAttribute(Qt::WA_DeleteOnClose);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    PageControl_ = MakeControl<QStackedWidget>(this, "PageControl1", "TPageControl");
    // Pages are added in ascending order so that the stack index equals the page number, which
    // Page() and ShowPage() rely on.
    for (int p = 0; p < kWizardPages; ++p) {
        hints_[p] = WizardPageHint(p);
        PageControl_->addWidget(BuildPage(p));
    }
    static const char *const captions[6] = {"Back", "Next", "Judge Table", "Program Table", "Cancel", "..."};
    // Builds the five buttons along the bottom edge. The sixth slot, buttons_[5], belongs to the
    // "..." button, which BuildPage creates on the first page. Control names count from 1 and tags
    // from 0, so tag 1 (Next) is BitBtn2.
    for (int tag = 0; tag < 5; ++tag) {
        const QByteArray name = "BitBtn" + QByteArray::number(tag + 1);
        auto *b = MakeControl<QPushButton>(this, name.constData(), "TBitBtn", QString::fromLatin1(captions[tag]));
        b->setProperty("Tag", tag);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        buttons_[tag] = b;
    }
    buttons_[1]->setEnabled(false);     // until a tool type is known
    // Keeps the window type and replaces the other flags with an explicit list. It has no maximize
    // button, since ShowPage gives each page a fixed size.
    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    WindowSettings(false);
    FormCreated();
    // The language file may rename the pages' hints (the window's caption).
    for (int p = 0; p < kWizardPages; ++p) {
        // The default is an empty string, so a caption absent from the language file leaves the
        // built-in hint in place. This runs before ShowPage(0), which copies the hint into the
        // title.
        const QString text = Language ? Language->GetText(kSection, QStringLiteral("TabCaption%1").arg(p), QString()) : QString();
        if (!text.isEmpty())
            hints_[p] = text;
    }
    PageSettings(false);
    ShowPage(0);
    // The INI file keeps just the tool's name, so its limits are read again from the tool table.
    // If that fails, ShowToolLimits is not reached and Next stays disabled until the user picks a
    // tool.
    if (!Initial_ToolType_->text().isEmpty()) {
        STTOOLDATA tool {};
        if (LoadToolTable(Initial_ToolType_->text(), tool))
            ShowToolLimits(tool);
        else if (Msge)
            Msge->Warning(9);
    }
    // Fills the labels for which UnitOf returned null while the pages were built.
    const QString unit = SystemData ? SystemData->LoadUnit(1) : QStringLiteral("kN");
    for (QLabel *l : loadUnitLabels_)
        l->setText(unit);
}

TCAPrg::~TCAPrg()
{
    // An older wizard closing after a newer one was opened must not clear the pointer to the newer
    // one.
    if (CAPrg == this)
        CAPrg = nullptr;
}

// Builds the first page and the four menus by hand and leaves the value pages to BuildValuePage.
// The sheet is returned without a parent; the caller's addWidget gives it to the stack, which then
// owns it.
QWidget *TCAPrg::BuildPage(int page)
{
    const QByteArray name = "TabSheet" + QByteArray::number(page + 1);
    auto *sheet = MakeControl<QWidget>(nullptr, name.constData(), "TTabSheet");
    sheet->setProperty("Caption", QString::fromLatin1(kCaptions[page]));
    // Adds one choice of a menu and files it under its control name, by which NextClick later asks
    // for its state. The index sets the row: index 2 lies at 20 + 2 * 34 = 88. The click handler
    // copies b, because this lambda's locals are gone when the click arrives.
    auto speedButton = [&](const char *control, const char *caption, int index, QButtonGroup *group) {
        auto *b = MakeControl<QToolButton>(sheet, control, "TSpeedButton");
        b->setText(QString::fromLatin1(caption));
        b->setCheckable(true);
        b->setGeometry(20, 20 + index * 34, 260, 28);
        group->addButton(b);
        speed_.insert(QLatin1String(control), b);
        connect(b, &QToolButton::clicked, this, [this, b] { SpeedButtonClick(b); });
        return b;
    };
    switch (page) {
    case 0: {
        auto *caption = MakeControl<QLabel>(sheet, "Label1", "TLabel", QStringLiteral("Tool type"));
        caption->setGeometry(10, 14, 110, 20);
        Initial_ToolType_ = MakeControl<QLabel>(sheet, "Initial_ToolType", "TPanel");
        Initial_ToolType_->setFrameShape(QFrame::Panel);
        Initial_ToolType_->setFrameShadow(QFrame::Sunken);
        Initial_ToolType_->setGeometry(124, 12, 140, 22);
        auto *dots = MakeControl<QPushButton>(sheet, "BitBtn6", "TBitBtn", QStringLiteral("..."));
        dots->setProperty("Tag", 5);
        dots->setGeometry(270, 12, 30, 22);
        connect(dots, &QPushButton::clicked, this, [this] { BitBtnClick(5); });
        buttons_[5] = dots;
        auto *hidden = MakeControl<QComboBox>(sheet, "_Initial_ToolType", "TComboBox");
        hidden->hide();
        // The rows start at y = 44 and step by 28, so these take 44, 72 and 100, and the program
        // and judge table lists follow at 128 and 156.
        const struct { const char *name, *caption; int tag; } maxima[] = {
            {"Initial_MaxLoad", "Tool MAX load", WizardTag::Load},
            {"Initial_MaxStroke", "Maximum stroke", WizardTag::Stroke},
            {"Initial_MaxSpeed", "Maximum speed", WizardTag::Speed}};
        int y = 44;
        for (const auto &m : maxima) {
            auto *l = MakeControl<QLabel>(sheet, "", "TLabel", QString::fromLatin1(m.caption));
            l->setGeometry(10, y, 110, 20);
            auto *e = MakeControl<QLineEdit>(sheet, m.name, "TEdit", QStringLiteral("0.00"));
            // Read-only because values are entered through the keypad; the event filter installed
            // below turns clicks and Enter into EditClick calls.
            e->setReadOnly(true);
            e->setProperty("Tag", m.tag);
            e->setGeometry(124, y, 100, 22);
            e->installEventFilter(this);
            edits_.insert(QLatin1String(m.name), e);
            auto *u = MakeControl<QLabel>(sheet, "", "TLabel", QString::fromLatin1(UnitOf(m.tag, 0) ? UnitOf(m.tag, 0) : ""));
            u->setGeometry(230, y, 60, 20);
            if (m.tag == WizardTag::Load)
                loadUnitLabels_ << u;
            y += 28;
        }
        auto *pl = MakeControl<QLabel>(sheet, "", "TLabel", QStringLiteral("Program No."));
        pl->setGeometry(10, y, 110, 20);
        auto *pr = MakeControl<QComboBox>(sheet, "Initial_ProgramNo", "TComboBox");
        // The index is the number minus one. GenerateProgram hands on the index itself, while
        // JudgeTableClick adds the one back for its list.
        for (int n = 1; n <= 31; ++n)
            pr->addItem(QString::asprintf("%02d", n));
        pr->setGeometry(124, y, 80, 22);
        combos_.insert(QStringLiteral("Initial_ProgramNo"), pr);
        y += 28;
        auto *jl = MakeControl<QLabel>(sheet, "", "TLabel", QStringLiteral("Judge table No."));
        jl->setGeometry(10, y, 110, 20);
        auto *jt = MakeControl<QComboBox>(sheet, "Initial_JudgeTable", "TComboBox");
        for (int n = 1; n <= 32; ++n)
            jt->addItem(QStringLiteral("JT%1").arg(n));
        jt->setGeometry(124, y, 80, 22);
        combos_.insert(QStringLiteral("Initial_JudgeTable"), jt);
        break;
    }
    case 1: {
        // A QButtonGroup is exclusive by default, so checking one button releases the others. The
        // first is checked at the start, which matches the 0 that NextClick falls back to.
        auto *g = new QButtonGroup(sheet);
        speedButton("Course_Simple", "Simple", 0, g)->setChecked(true);
        speedButton("Course_General", "General", 1, g);
        speedButton("Course_Proofreading", "Proofreading", 2, g);
        break;
    }
    case 2: {
        auto *g = new QButtonGroup(sheet);
        speedButton("SimpleMenu_Load", "Load target", 0, g)->setChecked(true);
        speedButton("SimpleMenu_Strk", "Stroke target", 1, g);
        break;
    }
    case 3: {
        auto *g = new QButtonGroup(sheet);
        speedButton("GeneralMenu_Load", "Load target", 0, g)->setChecked(true);
        speedButton("GeneralMenu_Strk", "Stroke target", 1, g);
        speedButton("GeneralMenu_Position", "Positional keeping after press", 2, g);
        speedButton("GeneralMenu_Constant", "Constant load keep", 3, g);
        auto *approach = MakeControl<QCheckBox>(sheet, "GeneralMenu_Approach", "TCheckBox",
                                                QStringLiteral("Approach synchronization"));
        // Sits below the four buttons, the last of which ends at 20 + 3 * 34 + 28 = 150.
        approach->setGeometry(20, 160, 260, 22);
        checks_.insert(QStringLiteral("GeneralMenu_Approach"), approach);
        break;
    }
    case 4: {
        auto *g = new QButtonGroup(sheet);
        speedButton("ProofreadingMenu_Load", "Load target", 0, g)->setChecked(true);
        speedButton("ProofreadingMenu_Strk", "Stroke target", 1, g);
        speedButton("ProofreadingMenu_Backlash", "Backlash inspection", 2, g);
        break;
    }
    default: BuildValuePage(sheet, page); break;
    }
    return sheet;
}

// Builds a value page from the name lists of the Wizard functions: edits in columns on the left,
// then check boxes, I/O lists and table boxes stacked in one column from x = 520. Each control is
// stored under the name it came with, so Controls() and the settings pick it up without further
// code.
void TCAPrg::BuildValuePage(QWidget *sheet, int page)
{
    int y = 10, column = 0;
    const auto edits = WizardPageEdits(page);
    // More than seven edits wrap after the seventh; nine give columns of seven and two. Two
    // columns end at 266 + 212 + 40 = 518, just left of the check boxes. A third would start at
    // 522 and overlap them, so a page has room for 14 edits.
    const int perColumn = edits.size() > 7 ? 7 : 8;
    int row = 0;
    for (const TWizardEdit &e : edits) {
        const int x = 10 + column * 256;
        // Named after its edit, so the language file can rename it.
        auto *l = MakeControl<QLabel>(sheet, ("Label_" + e.name).toLatin1().constData(), "TLabel", LabelOf(e.name));
        l->setGeometry(x, y, 140, 20);
        // Times are whole numbers, the other values start with two decimals.
        auto *edit = MakeControl<QLineEdit>(sheet, e.name.toLatin1().constData(), "TEdit",
                                            e.tag == WizardTag::Time ? QStringLiteral("0") : QStringLiteral("0.00"));
        edit->setReadOnly(true);
        edit->setProperty("Tag", e.tag);
        edit->setGeometry(x + 144, y, 64, 22);
        edit->installEventFilter(this);
        edits_.insert(e.name, edit);
        const char *unit = UnitOf(e.tag, page);
        auto *u = MakeControl<QLabel>(sheet, "", "TLabel", QString::fromLatin1(unit ? unit : ""));
        u->setGeometry(x + 212, y, 40, 20);
        if (!unit)
            loadUnitLabels_ << u;
        y += 28;
        if (++row == perColumn) {
            row = 0;
            ++column;
            y = 10;
        }
    }
    int x = 520;
    y = 10;
    static const QHash<QString, QString> kCheckCaptions = {
        {QStringLiteral("WorkConf"), QStringLiteral("Work confirmation, Loose/Taito check")},
        {QStringLiteral("LoadUpperCheck"), QStringLiteral("Load upper")},
        {QStringLiteral("CancelInput"), QStringLiteral("Cancel input")}};
    for (const QString &name : WizardPageCheckBoxes(page)) {
        // Looks up the part after the underscore. A field missing from the table gets an empty
        // caption, so a new kind of check box needs an entry above.
        QString caption = kCheckCaptions.value(name.mid(name.indexOf(QLatin1Char('_')) + 1));
        if (page == WizardPage::GeneralConstancy && name.endsWith(QLatin1String("WorkConf")))
            caption = QStringLiteral("Work confirmation");
        auto *c = MakeControl<QCheckBox>(sheet, name.toLatin1().constData(), "TCheckBox", caption);
        // The column right of the edits is 250 wide: "Work confirmation, Loose/Taito check" does not
        // fit on one line, so a caption with a comma goes on two lines after it.
        const int comma = int(caption.indexOf(QLatin1String(", ")));
        const bool wrap = comma > 0;
        // The comma stays at the end of the first line and the blank after it is dropped, giving
        // "Work confirmation," over "Loose/Taito check". The box is then 38 high and the next
        // control moves down by 42 instead of 26.
        if (wrap)
            c->setText(caption.left(comma + 1) + QLatin1Char('\n') + caption.mid(comma + 2));
        c->setGeometry(x, y, 250, wrap ? 38 : 22);
        checks_.insert(name, c);
        y += wrap ? 42 : 26;
    }
    for (const QString &name : WizardPageIoLists(page)) {
        auto *l = MakeControl<QLabel>(sheet, ("Label_" + name).toLatin1().constData(), "TLabel", LabelOf(name));
        l->setGeometry(x, y, 120, 20);
        auto *c = MakeControl<QComboBox>(sheet, name.toLatin1().constData(), "TComboBox");
        c->addItems(WizardIoItems(name));
        // Controls() uses this tag to report the list as an IoList instead of a plain List.
        c->setProperty("Tag", WizardTag::IoList);
        c->setGeometry(x + 124, y, 90, 22);
        combos_.insert(name, c);
        y += 28;
    }
    // Group 0 holds the position table boxes and group 1 the other kind. A page whose box count is
    // 0 skips the inner loop and gets none.
    for (int group = 0; group < 2; ++group)
        for (int box = 1; box <= WizardTableBoxCount(page); ++box) {
            const QString name = WizardTableBoxName(page, group, box);
            auto *l = MakeControl<QLabel>(sheet, ("Label_" + name).toLatin1().constData(), "TLabel",
                                          LabelOf(WizardTableBoxHint(page, group, box)));
            l->setGeometry(x, y, 120, 20);
            auto *c = MakeControl<QComboBox>(sheet, name.toLatin1().constData(), "TComboBox");
            c->addItems(WizardTableItems(group));
            c->setToolTip(WizardTableBoxHint(page, group, box));
            c->setGeometry(x + 124, y, 90, 22);
            // Only box 1 of a group is the user's; the others follow it.
            c->setEnabled(box == 1);
            if (box == 1) {
                c->setProperty("Tag", WizardTag::TableBox);
                // The activated signal comes from a user's choice and not from setCurrentIndex, so
                // SyncTableBoxes and ShowPage can set the boxes without calling this handler
                // again.
                connect(c, QOverload<int>::of(&QComboBox::activated), this, [this, c] { ComboBoxChange(c); });
            }
            combos_.insert(name, c);
            y += 28;
        }
}

int TCAPrg::Page() const
{
    return PageControl_->currentIndex();
}

// Falls back to a point when there are no system data or no separator is set there. Parsing and
// formatting of the edits should both use this character, or a typed value is read back wrongly.
QChar TCAPrg::Decimal() const
{
    return SystemData && !SystemData->DecimalSeparator_.isNull() ? SystemData->DecimalSeparator_ : QLatin1Char('.');
}

// Switches the page and fits the window, title and buttons to it. A page number out of range
// changes nothing.
void TCAPrg::ShowPage(int page)
{
    if (page < 0 || page >= kWizardPages)
        return;
    PageControl_->setCurrentIndex(page);
    setWindowTitle(hints_[page]);
    const TWizardPageLayout l = WizardPageLayout(page);
    buttons_[0]->setVisible(l.back);
    buttons_[2]->setVisible(l.judgeTable);
    buttons_[3]->setVisible(l.programTable);
    // Table boxes go back to their first item on every visit, also after Back and over indexes
    // restored from the settings. Program Table stays disabled until ComboBoxChange reports an
    // entry.
    if (WizardTableBoxCount(page) > 0) {
        for (int group = 0; group < 2; ++group)
            for (int box = 1; box <= WizardTableBoxCount(page); ++box)
                combos_.value(WizardTableBoxName(page, group, box))->setCurrentIndex(0);
        buttons_[3]->setEnabled(false);
    }
    setFixedSize(l.width, l.height);
    // Inside the main window the frame follows the page's size.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->adjustSize();
    const int buttonY = l.height - 40;
    PageControl_->setGeometry(0, 0, l.width, buttonY - 4);
    int x = l.width - 8;
    // Places the buttons from the right edge leftwards: Cancel, Next, Back, Program Table, Judge
    // Table. With a width of 400, Cancel starts at 392 - 72 = 320 and Next at 314 - 72 = 242.
    // Hidden buttons are skipped and leave no gap.
    for (int tag : {4, 1, 0, 3, 2}) {
        QPushButton *b = buttons_[tag];
        // The constructor calls this before the window is shown, when isVisible() would be false
        // for every button; isVisibleTo tells whether a button would appear together with the
        // window.
        if (!b->isVisibleTo(this))
            continue;
        const int w = tag >= 2 && tag <= 3 ? 110 : 72;
        x -= w;
        b->setGeometry(x, buttonY, w, 28);
        x -= 6;
    }
}

// Puts the limits of a tool into the first page and unlocks Next. The texts written here are read
// again later, as keypad bounds in EditClick and as the base of the foreign body load in
// NextClick.
void TCAPrg::ShowToolLimits(const STTOOLDATA &tool)
{
    const QString load = SystemData ? SystemData->LoadFormat_ : QStringLiteral("%1.2f");
    const QString stroke = SystemData ? SystemData->StrokeFormat_ : QStringLiteral("%1.2f");
    const QString speed = SystemData ? SystemData->SpeedFormat_ : QStringLiteral("%1.2f");
    edits_.value(QStringLiteral("Initial_MaxLoad"))->setText(FormatDisplayValue(load, double(tool.TrqInpMax)));
    edits_.value(QStringLiteral("Initial_MaxStroke"))->setText(FormatDisplayValue(stroke, double(tool.Maxmum_stroke)));
    edits_.value(QStringLiteral("Initial_MaxSpeed"))->setText(FormatDisplayValue(speed, double(tool.SpdInpMax)));
    buttons_[1]->setEnabled(true);
}

// Takes a snapshot of the controls of all pages, not just the current one, so the helpers can also
// look up first-page values. Edits and lists carry their text, check boxes their state; later
// changes in the window do not reach the copy.
TWizardControls TCAPrg::Controls() const
{
    TWizardControls c;
    for (auto it = edits_.cbegin(); it != edits_.cend(); ++it)
        c.insert(it.key(), {TWizardControl::Edit, it.value()->text(), false});
    for (auto it = combos_.cbegin(); it != combos_.cend(); ++it) {
        const bool io = it.value()->property("Tag").toInt() == WizardTag::IoList;
        c.insert(it.key(), {io ? TWizardControl::IoList : TWizardControl::List, it.value()->currentText(), false});
    }
    for (auto it = checks_.cbegin(); it != checks_.cend(); ++it)
        c.insert(it.key(), {TWizardControl::CheckBox, QString(), it.value()->isChecked()});
    return c;
}

void TCAPrg::BitBtnClick(int tag)
{
    const int page = Page();
    switch (tag) {
    case 0: ShowPage(WizardBackPage(page)); break;
    case 1: NextClick(); break;
    case 2: JudgeTableClick(); break;
    case 3: ProgramTableClick(); break;
    case 4: close(); break;
    case 5: {
        QString name;
        STTOOLDATA tool {};
        // Results other than 0 mean cancelled or unreadable, and the previous tool with its limits
        // then stays.
        if (WizardSeams().selectTool && WizardSeams().selectTool(&name, &tool) == 0) {
            // The name is a fixed-size character array that may be filled to its end without a
            // terminator, so the length is bounded by the array's size.
            Initial_ToolType_->setText(
                QString::fromLatin1(tool.Tool_type_name, int(qstrnlen(tool.Tool_type_name, sizeof tool.Tool_type_name))));
            ShowToolLimits(tool);
        }
        break;
    }
    default: break;
    }
}

// Works in two ways: the first page and the menus lead on to another page, while a value page
// checks its input and generates the program.
void TCAPrg::NextClick()
{
    const int page = Page();
    if (page <= WizardPage::ProofreadingMenu) {
        // The choices of all menus are collected whichever page is shown, and WizardNextPage
        // decides from the page number. A 0 stands for the first button of a menu, so that one is
        // not asked for.
        TWizardChoices c;
        c.course = speed_.value(QStringLiteral("Course_General"))->isChecked()        ? 1
                   : speed_.value(QStringLiteral("Course_Proofreading"))->isChecked() ? 2
                                                                                       : 0;
        c.simpleMenu = speed_.value(QStringLiteral("SimpleMenu_Strk"))->isChecked() ? 1 : 0;
        c.generalMenu = speed_.value(QStringLiteral("GeneralMenu_Strk"))->isChecked()       ? 1
                        : speed_.value(QStringLiteral("GeneralMenu_Position"))->isChecked() ? 2
                        : speed_.value(QStringLiteral("GeneralMenu_Constant"))->isChecked() ? 3
                                                                                             : 0;
        c.approach = checks_.value(QStringLiteral("GeneralMenu_Approach"))->isChecked();
        c.proofreadingMenu = speed_.value(QStringLiteral("ProofreadingMenu_Strk"))->isChecked()       ? 1
                             : speed_.value(QStringLiteral("ProofreadingMenu_Backlash"))->isChecked() ? 2
                                                                                                       : 0;
        const int next = WizardNextPage(page, c);
        if (page == WizardPage::GeneralMenu) {
            // A tenth of the tool's maximum load stops the approach at a foreign body.
            const QString load = SystemData ? SystemData->LoadFormat_ : QStringLiteral("%1.2f");
            const double max = WizardNumber(edits_.value(QStringLiteral("Initial_MaxLoad"))->text(), Decimal());
            // Refills the field on each general page that has it, on every Next from this menu, so
            // a value typed there earlier is replaced. A maximum of 50.00 gives 5.00 with the
            // default format.
            for (int p = WizardPage::GeneralLoad; p <= WizardPage::GeneralConstancy; ++p)
                if (QLineEdit *e = edits_.value(WizardPagePrefix(p) + QStringLiteral("ForeignBodyLoad")))
                    e->setText(FormatDisplayValue(load, max * 0.1, Decimal()));
            ShowPage(next);
            // ShowPage has just set the boxes to their first item without raising a signal, so the
            // handler is called by hand to bring the following boxes and the Program Table button
            // in line. On a page without table boxes the lookup gives null, which the handler
            // ignores.
            ComboBoxChange(combos_.value(WizardTableBoxName(next, 0, 1)));
            return;
        }
        ShowPage(next);
        return;
    }
    const TWizardControls controls = Controls();
    // A Yes opens the program table and ends this click, so the user has to press Next again to
    // generate. Any other answer shows a warning and goes on with the check below.
    if (WizardAsksProgramTable(page, controls) && Msge) {
        if (Msge->Question(142, false) == MessageBoxResult::Yes) {
            ProgramTableClick();
            return;
        }
        Msge->Warning(143);
    }
    // The result is the number of the warning to show, and 0 lets the generation proceed.
    if (const int n = WizardValueCheck(page, controls, Decimal())) {
        if (Msge)
            Msge->Warning(n);
        return;
    }
    // The text of the first position table box takes part in choosing the template. On a page
    // without that box the lookup gives a default entry with empty text.
    GenerateProgram(TemplateName(page, controls.value(WizardTableBoxName(page, 0, 1)).text));
}

TCProg *TCAPrg::GenerateProgram(const QString &templateName)
{
    // The smallest free number: "open editors + 1" can repeat the number of an editor still open.
    QVector<int> used;
    // Searches all widgets of the application, so editors outside this window's children count
    // too. Backup views are left out and do not block a number.
    for (QWidget *w : QApplication::allWidgets())
        if (auto *editor = qobject_cast<TCProg *>(w); editor && !editor->BackupView())
            used << editor->EditorNumber();
    auto *editor = qobject_cast<TCProg *>(WindowRegistry().CreateEditor(this, MainMenuModel::NextEditorNumber(used)));
    if (!editor)
        return nullptr;
    CProg = editor;
    // The template has to be loaded first, since FillPlaceholders works on the editor's rows. The
    // window is shown last, when its contents are complete.
    editor->LoadProgramFile(ProgramFolder::File(QStringLiteral("Template/%1.dpg").arg(templateName)));
    editor->SetProgramIndex(combos_.value(QStringLiteral("Initial_ProgramNo"))->currentIndex());
    editor->SetToolTypeName(Initial_ToolType_->text());
    FillPlaceholders(editor->Rows(), Controls(), Decimal());
    ShowWindow(editor);
    return editor;
}

// Applies a choice in the first box of a group to the rest of that group: the boxes are read into
// a copy, SetTableGroup changes the copy, and the result is written back. Boxes without the
// TableBox tag are ignored.
void TCAPrg::ComboBoxChange(QComboBox *box)
{
    if (!box || box->property("Tag").toInt() != WizardTag::TableBox)
        return;
    // Page and group come from the box's own name and not from the visible page, so the names must
    // keep their page prefix and the "PositionTable" part.
    const int page = WizardPageOfControl(box->objectName());
    const int group = box->objectName().contains(QLatin1String("PositionTable")) ? 0 : 1;
    TWizardTableBoxes boxes = TableBoxes(page);
    const bool entry = SetTableGroup(boxes, page, group, box->currentIndex());
    SyncTableBoxes(page, boxes);
    buttons_[3]->setEnabled(entry);
}

TWizardTableBoxes TCAPrg::TableBoxes(int page) const
{
    TWizardTableBoxes b;
    for (int group = 0; group < 2; ++group)
        for (int box = 1; box <= 3; ++box) {
            QComboBox *c = combos_.value(WizardTableBoxName(page, group, box));
            // A -1 marks a box the page does not have, as well as one with nothing selected.
            b.item[size_t(group)][size_t(box - 1)] = c ? c->currentIndex() : -1;
        }
    return b;
}

void TCAPrg::SyncTableBoxes(int page, const TWizardTableBoxes &boxes)
{
    for (int group = 0; group < 2; ++group)
        for (int box = 1; box <= WizardTableBoxCount(page); ++box)
            if (QComboBox *c = combos_.value(WizardTableBoxName(page, group, box)))
                c->setCurrentIndex(boxes.item[size_t(group)][size_t(box - 1)]);
}

void TCAPrg::EditClick(QLineEdit *edit, bool enterKey)
{
    if (!edit || !WizardSeams().keypad)
        return;
    const QString name = edit->objectName();
    // The three maxima are recognised by this name prefix, so another edit named like this would
    // also stop reacting to clicks.
    const bool maximum = name.startsWith(QLatin1String("Initial_Max"));
    // The maxima change by Enter only, bounded by their own value.
    if (maximum && !enterKey)
        return;
    const int tag = edit->property("Tag").toInt();
    const QString unit = SystemData ? SystemData->LoadUnit(1) : QStringLiteral("kN");
    const QString maxLoad = edits_.value(QStringLiteral("Initial_MaxLoad"))->text();
    const QString maxStroke = edits_.value(QStringLiteral("Initial_MaxStroke"))->text();
    const QString maxSpeed = edits_.value(QStringLiteral("Initial_MaxSpeed"))->text();
    // The bounds come from the current texts of the first page, so a maximum changed there applies
    // to the next keypad call, while values entered before are not checked again here.
    const STKEYRANGE range = WizardKeyRange(tag, Page(), maxLoad, maxStroke, maxSpeed, unit, Decimal());
    const QString typed = WizardSeams().keypad(this, range, edit->text());
    // Empty text means the keypad was cancelled, and the old value stays.
    if (!typed.isEmpty())
        edit->setText(typed);
}

void TCAPrg::SpeedButtonClick(QToolButton *button)
{
    if (!button || !button->objectName().startsWith(QLatin1String("GeneralMenu_")))
        return;
    // Only the constant load choice has to be told apart here, so 0 stands for the other three
    // buttons. Disabling the box leaves its check mark as it was.
    checks_.value(QStringLiteral("GeneralMenu_Approach"))
        ->setEnabled(WizardApproachEnabled(button->objectName() == QLatin1String("GeneralMenu_Constant") ? 3 : 0));
}

bool TCAPrg::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *edit = qobject_cast<QLineEdit *>(watched)) {
        if (event->type() == QEvent::MouseButtonRelease) {
            EditClick(edit, false);
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Qt reports the main Enter key and the one on the number pad as different keys.
            // Returning true consumes the key, so neither the edit nor the form handles it again.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                EditClick(edit, true);
                return true;
            }
        }
    }
    return TVmkForm::eventFilter(watched, event);
}

void TCAPrg::JudgeTableClick()
{
    // The picker works on a copy, so a cancel leaves the remembered unit unchanged.
    int unit = DefaultSpindleNo_;
    if (!WizardSeams().spindle || !WizardSeams().spindle(this, unit))
        return;
    DefaultSpindleNo_ = unit;
    // An open judge table is deleted before the new one is created, so the two never exist side by
    // side.
    if (CJudg)
        delete CJudg.data();
    const int table = combos_.value(QStringLiteral("Initial_JudgeTable"))->currentIndex() + 1;
    TCJudg *judge = TCJudg::CreateWithTable(this, table);
    ShowWindow(judge);
    // Here the list index equals the unit number, unlike in the spindle picker where it is one
    // less. Unit 0, meaning none chosen, and numbers beyond the list leave the window's own
    // selection.
    if (unit >= 1 && unit < judge->Sp_->count())
        judge->Sp_->setCurrentIndex(unit);
    const TWizardJudgeFill fill = FillJudgeTable(Page(), Controls(),
                                                 SystemData ? SystemData->LoadFormat_ : QStringLiteral("%1.2f"), Decimal());
    // A negative item means the page has nothing to judge; the window stays open with its table as
    // it is.
    if (fill.item < 0)
        return;
    // Items count from 0 below the header rows, so item 0 is the first row after them.
    const int row = kJudgeGridHeaderRows + fill.item;
    judge->SetCell(row, JudgeColumn::Use, QStringLiteral("1"));
    judge->SetCell(row, JudgeColumn::Lower, fill.lower);
    judge->SetCell(row, JudgeColumn::Upper, fill.upper);
}

void TCAPrg::ProgramTableClick()
{
    int unit = DefaultSpindleNo_;
    if (!WizardSeams().spindle || !WizardSeams().spindle(this, unit))
        return;
    DefaultSpindleNo_ = unit;
    if (CTabl)
        delete CTabl.data();
    auto *table = new TCTabl(this);
    ShowWindow(table);
    // Computed at the time of the click, so changes made in the wizard while the unit is being
    // read do not alter the entries.
    const std::vector<TWizardTableFill> fills =
        FillProgramTable(Page(), Controls(), SystemData ? SystemData->StrokeFormat_ : QStringLiteral("%1.2f"),
                         SystemData ? SystemData->LoadFormat_ : QStringLiteral("%1.2f"), Decimal());
    // The reading can end after the table window was closed; the guarded pointer then turns null
    // and the fill does nothing.
    QPointer<TCTabl> target(table);
    auto fill = [target, fills] {
        if (!target)
            return;
        for (const TWizardTableFill &f : fills)
            target->SetValueCell(f.list, f.entry, f.text);
    };
    // The unit's table first, then the wizard's entries over it; the entries go in whatever the
    // reading gave, so a unit that does not answer still shows what the page chose.
    if (TTransferJob *job = table->ReceiveFromUnit(unit))
        connect(job, &TWorkerJob::Finished, table, [fill](int) { fill(); });
    else
        fill();
}

// Saves or restores the controls under their own names, so renaming a control loses its stored
// value. WizardStoresControl can exclude edits and check boxes; lists are stored without
// exception, by index and not by text.
void TCAPrg::PageSettings(bool write)
{
    TIniFile ini(FormsIni::Path());
    for (auto it = edits_.cbegin(); it != edits_.cend(); ++it) {
        if (!WizardStoresControl(it.key()))
            continue;
        if (write)
            ini.WriteString(kSection, it.key(), it.value()->text());
        else
            it.value()->setText(ini.ReadString(kSection, it.key(), it.value()->text()));
    }
    for (auto it = combos_.cbegin(); it != combos_.cend(); ++it) {
        if (write) {
            ini.WriteInteger(kSection, it.key(), it.value()->currentIndex());
        } else {
            const int index = ini.ReadInteger(kSection, it.key(), 0);
            // A stored index may no longer fit the list. With 32 judge tables an index of 40 falls
            // back to 0, as a negative one does.
            it.value()->setCurrentIndex(index >= 0 && index < it.value()->count() ? index : 0);
        }
    }
    for (auto it = checks_.cbegin(); it != checks_.cend(); ++it) {
        if (!WizardStoresControl(it.key()))
            continue;
        if (write)
            ini.WriteBool(kSection, it.key(), it.value()->isChecked());
        else
            it.value()->setChecked(ini.ReadBool(kSection, it.key(), false));
    }
}

// Keeps what PageSettings does not cover: the last chosen unit, which starts at 1, and the tool
// type, which is a label and in none of the control hashes.
void TCAPrg::WindowSettings(bool write)
{
    TIniFile ini(FormsIni::Path());
    if (write) {
        ini.WriteInteger(kSection, QStringLiteral("DefaultSpindleNo"), DefaultSpindleNo_);
        ini.WriteString(kSection, QStringLiteral("Initial_ToolType"), Initial_ToolType_->text());
        return;
    }
    DefaultSpindleNo_ = ini.ReadInteger(kSection, QStringLiteral("DefaultSpindleNo"), 1);
    Initial_ToolType_->setText(ini.ReadString(kSection, QStringLiteral("Initial_ToolType"), QString()));
}

// Saves both groups of settings and returns true, so closing is not refused, even with values that
// would fail the check in NextClick.
bool TCAPrg::FormCloseQuery()
{
    PageSettings(true);
    WindowSettings(true);
    return true;
}

// ---- Spindle select ----

TCAPrgS *TCAPrgS::CreateWithUnit(int *unit, QWidget *owner)
{
    // The dialog keeps the pointer and writes through it on OK, so the caller's variable has to
    // live until the dialog has ended.
    auto *d = new TCAPrgS(unit, owner);
    d->setAttribute(Qt::WA_DeleteOnClose);
    return d;
}

TCAPrgS::TCAPrgS(int *unit, QWidget *owner) : TVmkDialog(owner, QStringLiteral("CAPrgS")), unit_(unit)
{
    setWindowTitle(QStringLiteral("Spindle select"));
    auto *l = MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No."));
    l->setGeometry(16, 18, 60, 20);
    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    for (int u = 1; u <= 32; ++u)
        Sp_->addItem(QString::asprintf("%02d", u));
    Sp_->setGeometry(80, 16, 80, 24);
    // A null pointer shows unit 1. Unit 5 selects index 4, "05"; a number outside 1 to 32 selects
    // nothing, and OK then returns 0 unless the user picks one.
    const int shown = unit ? *unit : 1;
    Sp_->setCurrentIndex(shown >= 1 && shown <= 32 ? shown - 1 : -1);
    auto *ok = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("OK"));
    ok->setGeometry(16, 56, 70, 28);
    connect(ok, &QPushButton::clicked, this, [this] { BitBtnClick(1); });
    auto *cancel = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Cancel"));
    cancel->setGeometry(96, 56, 70, 28);
    connect(cancel, &QPushButton::clicked, this, [this] { BitBtnClick(2); });
    setFixedSize(184, 96);
    FormCreated();
}

void TCAPrgS::BitBtnClick(int tag)
{
    // Tag 1 is OK and stores the number before accept() ends the dialog, so the caller finds it as
    // soon as exec() returns. Any other tag cancels and leaves the caller's unit untouched.
    if (tag == 1) {
        if (unit_)
            *unit_ = Sp_->currentIndex() >= 0 ? Sp_->currentIndex() + 1 : 0;
        accept();
    } else {
        reject();
    }
}
