/*
 * Puts up the window in which a program of numbered steps is edited as a grid, checked, filed,
 * printed and sent on. The cell contents, selection and undo copy live in rows_; the table model
 * and cell delegate read them from there, and mouse, key, menu and button handlers change them
 * there and then ask for a repaint. View indexes start at 0 and step rows at 1, so a shift by one
 * runs through the code. Keypad, popups and most dialogs go through the replaceable handlers of
 * EditorSeams(). Settings are read in FormShow and written in FormCloseQuery under a section held
 * per open window.
 */
#include "VMKMasterCProg.h"

#include "DateText.h"
#include "SafeOpen.h"
#include "IniFile.h"
#include "FormsIni.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "Print.h"
#include "ProgramFolder.h"
#include "ProgramLanguage.h"
#include "ProgramMacro.h"
#include "SystemData.h"
#include "ToolTable.h"
#include "Utils.h"
#include "VMKMasterAKeyN.h"
#include "VMKMasterASele.h"
#include "VMKMasterCProgM.h"
#include "VMKMasterCProgO.h"

#include <QAbstractTableModel>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

using namespace ProgramGrid;

// Points to the editor or backup view created last. A newer window takes it over while older ones
// stay open, so code inside the class works on its own members and not through this pointer.
QPointer<TCProg> CProg;

namespace {

constexpr int kDesignWidth = 706, kDesignHeight = 547;
constexpr int kRowHeight = 19;
// Entry 0 is the width of the vertical header, which stands for the step column. Entry c above 0
// belongs to view column c - 1. The stored widths in the settings use the same numbering.
const int kColumnWidths[Columns] = {47, 63, 65, 88, 88, 62, 344};

// Sections of the editors open now: a new one takes the first free name.
QStringList &OpenSections()
{
    // The constructor adds a name and the destructor removes it, so a name becomes free again once
    // its window is destroyed, not merely hidden.
    static QStringList sections;
    return sections;
}

// Splits 0xRRGGBB into its parts: 0x112233 gives red 17, green 34 and blue 51.
QColor Rgb(uint32_t c) { return QColor(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)); }
// The reverse of the overload above; any alpha in the colour is dropped.
uint32_t Rgb(const QColor &c) { return uint32_t(c.red()) << 16 | uint32_t(c.green()) << 8 | uint32_t(c.blue()); }

TCellColours Colours(const QWidget *grid)
{
    // Read from the palette at the time of the call, and the delegate calls it per painted cell,
    // so a changed palette shows at the next paint.
    TCellColours c;
    c.fixed = Rgb(grid->palette().color(QPalette::Button));
    c.grid = Rgb(grid->palette().color(QPalette::Base));
    c.font = Rgb(grid->palette().color(QPalette::Text));
    return c;
}

} // namespace

// The step rows as the view sees them: view row i is step row i + 1, view column j is grid
// column j + 1; the fixed row and column are the view's headers.
class TProgramGridModel : public QAbstractTableModel {
public:
    // Keeps a reference to the editor's rows, not a copy, so what the grid shows is what the rows
    // hold at that moment.
    TProgramGridModel(TProgramEditorModel &rows, QObject *parent) : QAbstractTableModel(parent), rows_(rows) {}
    // A valid parent asks for the children of a cell. A table has none, so the answer must be 0
    // there, here and in columnCount.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : LastDataRow; }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : Columns - 1; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The edit role returns the same text as the display role, so a cell editor opens with
        // what the cell shows.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return rows_.Cell(index.row() + 1, index.column() + 1);
        return QVariant();
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::EditRole)
            return false;
        // The typed text goes through TypeCell, which may store it as it sees fit. No dataChanged
        // is emitted here; redrawing hangs on the rows_.Changed hook set in the TCProg
        // constructor.
        rows_.TypeCell(index.row() + 1, index.column() + 1, value.toString());
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Without the editable flag the view opens no editor, whatever its edit triggers are.
        // CheckBoxClick therefore switches both together.
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        return editable_ ? f | Qt::ItemIsEditable : f;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // A header section is turned into a grid cell: horizontal section 0 is row 0, column 1,
        // and vertical section 0 is row 1, column 0.
        const int row = orientation == Qt::Horizontal ? 0 : section + 1;
        const int column = orientation == Qt::Horizontal ? section + 1 : 0;
        // Default colours are enough here because just the text of the plan is used; the header's
        // colours come from the roles below.
        if (role == Qt::DisplayRole)
            return PlanCell(rows_, row, column, TCellColours()).text;
        // Step numbers of remark rows stand out in bold and in the remark colour. Other rows fall
        // through to the view's defaults.
        if (orientation == Qt::Vertical && rows_.RowIsRemark(row)) {
            if (role == Qt::ForegroundRole)
                return QBrush(Rgb(EditorColour::Remark));
            if (role == Qt::FontRole) {
                QFont f(QStringLiteral("Arial"));
                f.setBold(true);
                return f;
            }
        }
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return QVariant();
    }
    void SetEditable(bool on) { editable_ = on; }

private:
    TProgramEditorModel &rows_;
    bool editable_ = false;
};

namespace {

// Draws each cell as the drawing plan says.
class TProgramCellDelegate : public QStyledItemDelegate {
public:
    // The executing step and the tag trace flag come in as callbacks, so a paint gets the editor's
    // current values and not those from construction. The parent must be the grid widget, as
    // paint() takes the palette from it.
    TProgramCellDelegate(TProgramEditorModel &rows, std::function<int()> executing, std::function<bool()> tagTrace,
                         QObject *editorFilter, QObject *parent)
        : QStyledItemDelegate(parent), rows_(rows), executing_(std::move(executing)), tagTrace_(std::move(tagTrace)),
          editorFilter_(editorFilter)
    {
    }
    // The window sees the right click on a cell being typed in.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The filter passed in is the TCProg window, whose eventFilter recognises the editor as a
        // descendant of the grid's viewport and answers its context menu event.
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor && editorFilter_)
            editor->installEventFilter(editorFilter_);
        return editor;
    }
    // Esc ends the typing and keeps what was typed, as every keystroke already went into the cell.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *editor = qobject_cast<QWidget *>(object);
        // The base delegate would close the editor on Esc and discard the text. Committing must
        // come before closing, since closing gets rid of the editor the text is read from;
        // returning true then keeps the key from the base class.
        if (editor && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *view = qobject_cast<const QWidget *>(parent());
        // The plan decides text, colours, bold and centring from the rows, the executing step and
        // the trace flag. This method just carries it out, so a change of look belongs in
        // PlanCell.
        const TCellPlan p = PlanCell(rows_, index.row() + 1, index.column() + 1, Colours(view), executing_(), tagTrace_());
        // The view uses one painter for its cells, so the font and pen set here must be undone by
        // the restore() at the end.
        painter->save();
        painter->fillRect(option.rect, Rgb(p.background));
        QFont f = option.font;
        f.setBold(p.bold);
        painter->setFont(f);
        painter->setPen(Rgb(p.fontColour));
        // Keeps the text two pixels off the left edge and one off the right.
        const QRect r = option.rect.adjusted(2, 0, -1, 0);
        painter->drawText(r, int(p.centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter), p.text);
        // Marks the current cell with a dotted frame. The rectangle is made one pixel smaller
        // because drawRect puts its right and bottom lines one pixel outside the size given.
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(Rgb(p.fontColour), 1, Qt::DotLine));
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

private:
    TProgramEditorModel &rows_;
    std::function<int()> executing_;
    std::function<bool()> tagTrace_;
    QObject *editorFilter_;
};

} // namespace

TEditorSeams &EditorSeams()
{
    // One set of handlers serves the whole program. It is filled with the defaults on first use,
    // and a handler replaced later stays until ResetEditorSeams() runs again.
    static TEditorSeams seams;
    static bool set = false;
    if (!set) {
        // Raised before the call below, because ResetEditorSeams() itself calls EditorSeams().
        // With the flag still down the two would call each other without end.
        set = true;
        ResetEditorSeams();
    }
    return seams;
}

void ResetEditorSeams()
{
    TEditorSeams &s = EditorSeams();
    s.keypad = [](QWidget *owner, const STKEYRANGE &range, const QString &initial) {
        return TAKeyN::Ask(owner, range, initial);
    };
    s.fileDialog = [](QWidget *owner, bool save, const QString &folder, const QString &fileName) {
        const QString filter = QStringLiteral("Program data file (*.dpg);;Program comment file (*.dpc)");
        // Just the file name of the last path is kept and put into the given folder: folder "P"
        // with "Q/a.dpg" starts the dialog at "P/a.dpg". With no last name the dialog starts in
        // the folder itself.
        const QString start = fileName.isEmpty() ? folder : QDir(folder).filePath(QFileInfo(fileName).fileName());
        if (!save)
            return QFileDialog::getOpenFileName(owner, QString(), start, filter);
        QString selected;
        QString path = QFileDialog::getSaveFileName(owner, QString(), start, filter, &selected);
        // A name typed without a suffix gets one from the chosen filter: "part1" becomes
        // "part1.dpc" under the comment filter and "part1.dpg" otherwise. A cancelled dialog
        // leaves the path empty, and it must stay so because callers take empty as cancel.
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += selected.contains(QLatin1String("dpc")) ? QStringLiteral(".dpc") : QStringLiteral(".dpg");
        return path;
    };
    s.unitPicker = [](QWidget *owner, int32_t flags[32]) {
        // The picker gets the caller's array of 32 flags, so the choice comes back through that
        // array and not as a return value.
        ASele = TASele::CreateMulti(flags, owner, true, 32, 1, 32);
        ASele->exec();
        // Tested again after exec(), since the dialog may have been deleted while its event loop
        // ran.
        if (ASele)
            delete ASele.data();
    };
    // popup() returns at once, so the mouse handler that opened the menu finishes first and the
    // choice arrives later through the action's triggered signal.
    s.popup = [](QMenu *menu, const QPoint &at) { menu->popup(at); };
    s.exec = [](QDialog *dialog) { return dialog->exec(); };
    s.commentDialog = [](QWidget *owner, const QString &folder) {
        return QFileDialog::getOpenFileName(owner, QString(), folder, QStringLiteral("Program comment file (*.dpc)"));
    };
}

TCProg *TCProg::CreateEditor(QWidget *owner, int number)
{
    // The window deletes itself on close, so a caller must not keep the returned pointer beyond
    // that. The number appears in the title, as in "Editor3".
    CProg = new TCProg(owner, number, nullptr, 0);
    return CProg;
}

TCProg *TCProg::CreateBackupView(int programNumber, QWidget *owner, const STPROGRAM &program)
{
    // The program is copied by the constructor, but its rows are filled in when the window is
    // shown, in FormShow.
    CProg = new TCProg(owner, kBackupTag, &program, programNumber);
    return CProg;
}

TCProg::TCProg(QWidget *owner, int number, const STPROGRAM *backup, int programNumber)
    : TVmkForm(owner, QStringLiteral("Editor%1").arg(number)), Tag_(number)
{
    // Closing destroys the window, and the destructor then gives up the settings section and the
    // global pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    // The name is picked against the open ones and entered straight away, so two editors open
    // together read and write separate settings.
    const QString section = EditorFormsSection(OpenSections());
    OpenSections() << section;
    SetFormSection(section);
    SetResizable(true);
    SetDesignSize(kDesignWidth, kDesignHeight);
    setProperty("Tag", Tag_);
    if (backup) {
        // Copied, because FormShow decodes it after the caller's structure may be gone.
        backup_ = *backup;
        backupNumber_ = programNumber;
    }
    QFont f(QStringLiteral("Arial"));
    // Given in pixels like the fixed control positions below, so that the text keeps its
    // proportion to them whatever the screen's point size.
    f.setPixelSize(13);
    setFont(f);
    setWindowTitle(QStringLiteral("Editor%1").arg(number));

    auto *label1 = MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No.:"));
    label1->setGeometry(8, 10, 50, 20);
    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    // With "Select" at index 0, the index of an entry equals its unit number: "05" is at index 5.
    // ComboBoxChange and WriteSettings count on that.
    Sp_->addItem(QStringLiteral("Select"), 0);
    for (int u = 1; u <= 32; ++u)
        Sp_->addItem(QString::asprintf("%2.2d", u), u);
    Sp_->setCurrentIndex(-1);
    Sp_->setGeometry(60, 8, 72, 24);
    auto *label2 = MakeControl<QLabel>(this, "Label2", "TLabel", QStringLiteral("Prg No.:"));
    label2->setGeometry(142, 10, 56, 20);
    Pr_ = MakeControl<QComboBox>(this, "Pr", "TComboBox");
    Pr_->setProperty("Tag", 1);
    // Here the index is one less than the number, as there is no leading entry: program 1 is at
    // index 0. Use ProgramNumber() for the number and ProgramIndex() for the position.
    for (int n = 1; n <= 31; ++n)
        Pr_->addItem(QString::asprintf("%2.2d", n), n);
    Pr_->setCurrentIndex(-1);
    Pr_->setGeometry(200, 8, 60, 24);
    Han_ = MakeControl<QCheckBox>(this, "Han", "TCheckBox", QStringLiteral("Hand input"));
    Han_->setGeometry(272, 10, 96, 20);
    auto *label3 = MakeControl<QLabel>(this, "Label3", "TLabel", QStringLiteral("Tool type:"));
    label3->setGeometry(376, 10, 66, 20);
    Tty_ = MakeControl<QLabel>(this, "Tty", "TPanel");
    Tty_->setFrameShape(QFrame::Panel);
    Tty_->setFrameShadow(QFrame::Sunken);
    Tty_->setGeometry(444, 8, 140, 24);

    // The tag does two jobs: it is the place of the button in buttons_ and the case taken in
    // BitBtnClick. A new button needs a tag that fits both.
    struct ButtonDef {
        const char *name;
        int tag;
        const char *caption;
    };
    static const ButtonDef defs[] = {
        {"BitBtn15", 8, "..."},      {"BitBtn14", 20, "Options"},      {"BitBtn8", 10, "Copy"},
        {"BitBtn9", 11, "Cut"},      {"BitBtn10", 12, "Paste"},        {"BitBtn11", 13, "Insert"},
        {"BitBtn13", 14, "Undo"},    {"BitBtn1", 0, "Script checker"}, {"BitBtn2", 1, "Open"},
        {"BitBtn3", 2, "Save"},      {"BitBtn4", 3, "Transmit"},       {"BitBtn5", 4, "Rec/Del"},
        {"BitBtn6", 5, "Clear"},     {"BitBtn12", 6, "Print"},         {"BitBtn7", 7, "Close"},
    };
    for (const ButtonDef &d : defs) {
        auto *b = MakeControl<QPushButton>(this, d.name, "TBitBtn", QString::fromLatin1(d.caption));
        b->setProperty("Tag", d.tag);
        const int tag = d.tag;
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        buttons_[d.tag] = b;
    }
    buttons_[8]->setGeometry(588, 8, 26, 24);
    buttons_[20]->setGeometry(620, 8, 76, 24);
    int x = 8;
    // Steps of 68 put these five at x 8, 76, 144, 212 and 280. The gap after them brings the three
    // monitor buttons to 360, 436 and 512.
    for (int tag : {10, 11, 12, 13, 14}) {
        buttons_[tag]->setGeometry(x, 38, 64, 24);
        x += 68;
    }
    x += 12;
    static const char *const speedCaptions[3] = {"Step", "Trace", "TAG Trace"};
    for (int i = 0; i < 3; ++i) {
        const QByteArray name = "SpeedButton" + QByteArray::number(i + 1);
        auto *s = MakeControl<QPushButton>(this, name.constData(), "TSpeedButton", QString::fromLatin1(speedCaptions[i]));
        s->setProperty("Tag", i);
        // Checkable, because SpeedButtonClick tells from the pressed state whether a run is being
        // watched.
        s->setCheckable(true);
        connect(s, &QPushButton::clicked, this, [this, s] { SpeedButtonClick(s); });
        speedButtons_[i] = s;
        s->setGeometry(x, 38, 72, 24);
        x += 76;
    }

    StringGrid_ = MakeControl<QTableView>(this, "StringGrid", "TStringGrid");
    gridModel_ = new TProgramGridModel(rows_, this);
    StringGrid_->setModel(gridModel_);
    StringGrid_->setItemDelegate(new TProgramCellDelegate(
        rows_, [this] { return executingStep_; }, [this] { return tagTrace_; }, this, StringGrid_));
    // The view's own selection stays off, since rows_ tracks the selected rows itself and the
    // delegate paints them. The current cell still works in this mode.
    StringGrid_->setSelectionMode(QAbstractItemView::NoSelection);
    StringGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StringGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StringGrid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Matches the floor of 8 that ReadSettings applies to the stored row height; with a higher
    // minimum here a small stored height would not take effect.
    StringGrid_->verticalHeader()->setMinimumSectionSize(8);
    StringGrid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    StringGrid_->verticalHeader()->setFixedWidth(kColumnWidths[0]);
    StringGrid_->horizontalHeader()->setMinimumSectionSize(8);
    for (int c = 1; c < Columns; ++c)
        StringGrid_->setColumnWidth(c - 1, kColumnWidths[c]);
    // The corner is the step column's header cell.
    if (auto *corner = StringGrid_->findChild<QAbstractButton *>()) {
        // A click on this button of the table view would select everything, so it is disabled. Its
        // paint event is taken over in eventFilter, which finds it through corner_.
        corner->setEnabled(false);
        corner->installEventFilter(this);
        corner_ = corner;
    }
    // Key events reach the table view itself, while mouse events reach the viewports of the cells
    // and of the step header. Hence the three separate filters.
    StringGrid_->installEventFilter(this);
    StringGrid_->viewport()->installEventFilter(this);
    StringGrid_->verticalHeader()->viewport()->installEventFilter(this);
    StringGrid_->viewport()->setMouseTracking(false);
    // Has to come after setModel(), which gives the view a new selection model; a connection made
    // earlier would hang on the old one.
    connect(StringGrid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &now) {
                if (now.isValid() && rows_.CurrentCellChanged(now.row() + 1, now.column() + 1))
                    Repaint();
            });
    // The hook's two arguments are ignored and the visible grid is redrawn as a whole.
    rows_.Changed = [this](int, int) { Repaint(); };

    x = 8;
    for (int tag : {0, 1, 2, 3, 4, 5, 6, 7}) {
        // The y of 0 is provisional; resizeEvent moves this row to the bottom of the window. The
        // first button is wider, so x runs 8, 116, 196 and on by 80.
        buttons_[tag]->setGeometry(x, 0, tag == 0 ? 104 : 76, 28);
        x += tag == 0 ? 108 : 80;
    }
    StatusBar_ = MakeControl<QStatusBar>(this, "StatusBar", "TStatusBar");
    StatusBar_->setSizeGripEnabled(false);

    PopupMenu1_ = MakeControl<QMenu>(this, "PopupMenu1", "TPopupMenu");
    PopupMenu2_ = MakeControl<QMenu>(this, "PopupMenu2", "TPopupMenu");
    PopupMenu3_ = MakeControl<QMenu>(this, "PopupMenu3", "TPopupMenu");
    static const char *const rowItems[4] = {"Clear", "Insert", "Delete", "Remark"};
    // These tags are the cases of PopupMenu3Click.
    for (int tag = 1; tag <= 4; ++tag) {
        if (tag == 4)
            PopupMenu3_->addSeparator();
        const QByteArray name = "N" + QByteArray::number(tag);
        QAction *a = PopupMenu3_->addAction(QString::fromLatin1(rowItems[tag - 1]));
        a->setObjectName(QString::fromLatin1(name));
        a->setProperty("vclClass", QStringLiteral("TMenuItem"));
        a->setProperty("Tag", tag);
        connect(a, &QAction::triggered, this, [this, tag] { PopupMenu3Click(tag); });
        if (tag == 4) {
            a->setCheckable(true);
            // Kept so that the check mark can be set from the clicked row each time the menu
            // opens.
            remarkItem_ = a;
        }
    }
    MacroMenu_ = PopupMenu3_->addMenu(QStringLiteral("Macro"));
    MacroMenu_->setObjectName(QStringLiteral("N5"));
    MacroMenu_->setProperty("vclClass", QStringLiteral("TMenuItem"));
    MacroMenu_->menuAction()->setProperty("Tag", 5);

    Timer_ = new QTimer(this);
    Timer_->setObjectName(QStringLiteral("Timer"));
    Timer_->setInterval(200);
    // Fires once per start, so whoever wants the next tick must start it again. The interval of
    // 200 ms holds until ReadSettings replaces it.
    Timer_->setSingleShot(true);
    connect(Timer_, &QTimer::timeout, this, &TCProg::TimerTimer);

    // Transmit writes the program to units (Rec/Del opens a window whose own writes are marked).
    MarkUnitChanging(buttons_[3]);

    // activated comes from a choice by the user and not from setCurrentIndex, so restoring
    // settings or loading a file does not run ComboBoxChange and cannot open the unit picker.
    connect(Sp_, QOverload<int>::of(&QComboBox::activated), this, [this] { ComboBoxChange(Sp_); });
    connect(Pr_, QOverload<int>::of(&QComboBox::activated), this, [this] { ComboBoxChange(Pr_); });
    connect(Han_, &QCheckBox::clicked, this, [this] { CheckBoxClick(); });

    BuildOpcodeMenu();
    FormCreated();
    // Replaces the "Editor" title set above.
    if (BackupView())
        setWindowTitle(QStringLiteral("Backup view"));
    // The starting folder until ReadSettings brings the stored one.
    FileOpenFolder_ = ProgramFolder::File(QStringLiteral("Program"));
    rows_.Code().SetOptions(true, DefaultTransmitCheck_);
    SetCurrentCell(FirstDataRow, Tag);
    resize(kDesignWidth, kDesignHeight);
}

TCProg::~TCProg()
{
    // From here on a new editor may take this section and with it the settings this window wrote.
    OpenSections().removeOne(FormSection());
    // The hook captures this window and repaints its grid, so it is taken off before the members
    // go.
    rows_.Changed = nullptr;
    // A newer editor may own the pointer by now, and then it must stay.
    if (CProg == this)
        CProg = nullptr;
}

// Tags outside 0 to 20 give null instead of reading past the array.
QPushButton *TCProg::Button(int tag) const { return tag >= 0 && tag <= 20 ? buttons_[tag] : nullptr; }

void TCProg::resizeEvent(QResizeEvent *e)
{
    TVmkForm::resizeEvent(e);
    const int w = width(), h = height();
    // Laid out from the bottom up. With a height of 547 and a status bar of 22, the buttons stand
    // at 491 and the grid runs from 68 to 485, which leaves 6 pixels between them.
    const int status = StatusBar_->sizeHint().height();
    StatusBar_->setGeometry(0, h - status, w, status);
    const int buttonsY = h - status - 34;
    for (int tag = 0; tag <= 7; ++tag) {
        QRect g = buttons_[tag]->geometry();
        g.moveTop(buttonsY);
        buttons_[tag]->setGeometry(g);
    }
    // The minimum of 100 by 60 keeps the sizes positive when the window is made very small.
    StringGrid_->setGeometry(8, 68, std::max(100, w - 16), std::max(60, buttonsY - 74));
}

void TCProg::Repaint()
{
    // Cells and step numbers are drawn in two separate viewports, so both need the update.
    // update() merely schedules the painting, and several calls in one handler end in one redraw.
    StringGrid_->viewport()->update();
    StringGrid_->verticalHeader()->viewport()->update();
}

// ---- cells ----

int TCProg::Row() const
{
    // With no current cell yet, Row() and Col() answer with the first step and its tag column, so
    // callers need no check of their own.
    const QModelIndex i = StringGrid_->currentIndex();
    return i.isValid() ? i.row() + 1 : FirstDataRow;
}

int TCProg::Col() const
{
    const QModelIndex i = StringGrid_->currentIndex();
    return i.isValid() ? i.column() + 1 : Tag;
}

void TCProg::SetCurrentCell(int row, int column)
{
    // Out-of-range input is moved to the nearest cell. Column 0 becomes 1, as the step column is a
    // header and cannot be current. Moving the current cell also informs rows_ through the
    // currentChanged connection.
    row = std::clamp(row, FirstDataRow, LastDataRow);
    column = std::clamp(column, 1, Columns - 1);
    StringGrid_->setCurrentIndex(gridModel_->index(row - 1, column - 1));
}

// rowAt gives -1 when no row lies there, which makes the result 0.
int TCProg::TopRow() const { return StringGrid_->rowAt(0) + 1; }

void TCProg::SetExecutingStep(int row, bool tagTrace)
{
    // Row 0 means that no step is executing, as FormShow sets it. The delegate fetches both values
    // by its callbacks during the repaint.
    executingStep_ = row;
    tagTrace_ = tagTrace;
    Repaint();
}

// The label is the one place where the tool type is kept, so what was cut off in SetToolTypeName
// is also missing when the name is saved or encoded.
QString TCProg::ToolTypeName() const { return Tty_->text(); }

void TCProg::SetToolTypeName(const QString &name, const QString &tableName)
{
    // Holds at most 16 characters; the table's name goes into the tool tip.
    Tty_->setText(name.left(16));
    Tty_->setToolTip(tableName);
}

int TCProg::ProgramIndex() const { return Pr_->currentIndex(); }

// Gives 0 when no program is chosen, a value that no entry of the list has.
int TCProg::ProgramNumber() const { return Pr_->currentIndex() >= 0 ? Pr_->currentData().toInt() : 0; }

int TCProg::UnitIndex() const { return Sp_->currentIndex(); }

// An index outside the list clears the choice, so a value read from a file or from the settings
// can be passed in unchecked.
void TCProg::SetProgramIndex(int index) { Pr_->setCurrentIndex(index >= 0 && index < Pr_->count() ? index : -1); }

bool TCProg::Editing() const
{
    // A cell editor is a child of the grid's viewport while a cell is typed in.
    const QWidget *focus = QApplication::focusWidget();
    return focus && focus != StringGrid_->viewport() && StringGrid_->viewport()->isAncestorOf(focus);
}

QString TCProg::Ask(const STKEYRANGE &range, const QString &initial)
{
    // Empty when no keypad handler is set. The callers hand the text on to rows_ without testing
    // it.
    return EditorSeams().keypad ? EditorSeams().keypad(this, range, initial) : QString();
}

void TCProg::Popup(QMenu *menu)
{
    if (EditorSeams().popup)
        EditorSeams().popup(menu, QCursor::pos());
}

// ---- menus ----

void TCProg::BuildOpcodeMenu()
{
    PopupMenu1_->clear();
    const TVocabularyFile file(VocabularyFiles::Opcodes);
    for (const QString &section : file.Sections()) {
        QMenu *sub = PopupMenu1_->addMenu(section);
        for (const auto &key : file.Keys(section)) {
            // The label shows name and description, but the status tip holds the bare name, and
            // that is what MenuItemClick writes into the cell.
            QAction *a = sub->addAction(key.first + QStringLiteral(" : ") + key.second);
            a->setStatusTip(key.first);
            connect(a, &QAction::triggered, this, [this, a] { MenuItemClick(a); });
        }
    }
}

void TCProg::BuildOperandSubmenu(QMenu *menu, const QString &section, const TVocabularyFile &file, QStringList &path)
{
    // path lists the sections being expanded from the top down to this one, in lower case so that
    // the comparison below ignores case.
    path << section.toLower();
    for (const auto &key : file.Keys(section)) {
        const QString &name = key.first;
        // The first character of a key chooses its kind: '#' asks for a value by keypad, '*' opens
        // the section named by the key's value as a submenu, and anything else is a name to write
        // as it stands. The mark itself is cut from the label.
        if (name.startsWith(QLatin1Char('#'))) {
            QAction *a = menu->addAction(name.mid(1));
            a->setStatusTip(name.mid(1));
            a->setProperty("immediate", true);
            connect(a, &QAction::triggered, this, [this, a] { MenuItemClick(a); });
        } else if (name.startsWith(QLatin1Char('*'))) {
            // A reference back into a section being expanded would never end.
            if (path.contains(key.second.toLower()))
                continue;
            QMenu *sub = menu->addMenu(name.mid(1));
            sub->menuAction()->setStatusTip(name.mid(1));
            // Expands the linked section in place. If section A links to B and B links back to A,
            // the path is "a", "b" at that point and the second A is left out.
            BuildOperandSubmenu(sub, key.second, file, path);
        } else {
            QAction *a = menu->addAction(name);
            a->setStatusTip(name);
            connect(a, &QAction::triggered, this, [this, a] { MenuItemClick(a); });
        }
    }
    // Taken off again so that a sibling submenu may use the same section; just loops are cut, not
    // repeats.
    path.removeLast();
}

bool TCProg::BuildOperandMenu(int row, int column)
{
    // An operand menu depends on the opcode of its row. Without one, or without a vocabulary
    // section of exactly that name, the result is false and the caller shows no menu.
    const QString opcode = rows_.Cell(row, Opcode);
    if (opcode.isEmpty() || (column != Operand1 && column != Operand2))
        return false;
    const TVocabularyFile file(column == Operand1 ? VocabularyFiles::Operands1 : VocabularyFiles::Operands2);
    if (!file.Sections().contains(opcode))
        return false;
    // Built anew per right click, because the entries differ from opcode to opcode.
    PopupMenu2_->clear();
    QStringList path;
    BuildOperandSubmenu(PopupMenu2_, opcode, file, path);
    return true;
}

void TCProg::BuildMacroMenu()
{
    // Runs from FormShow, so macro files added since are picked up when the window is next shown.
    MacroMenu_->clear();
    for (const QString &path : MacroFiles(ProgramFolder::File(QStringLiteral("Macro")))) {
        QAction *a = MacroMenu_->addAction(QFileInfo(path).completeBaseName());
        a->setStatusTip(path);
        a->setProperty("Tag", 50);
        connect(a, &QAction::triggered, this, [this, path] { MacroClick(path); });
    }
}

void TCProg::MenuItemClick(QAction *item)
{
    if (!item)
        return;
    // The target is the current cell. StringGridRightClick moved it to the clicked cell before the
    // menu opened, so the choice lands where the click was.
    const int row = Row(), column = Col();
    if (item->property("immediate").toBool()) {
        // The permitted range depends on the other cells of the row, so the whole row is handed
        // over. If no range can be given, nothing is asked or written.
        QString cells[Columns];
        for (int c = 0; c < Columns; ++c)
            cells[c] = rows_.Cell(row, c);
        STKEYRANGE range {};
        if (!TProgCode::GetOperandInput(column, cells, range))
            return;
        rows_.WriteImmediate(row, column, Ask(range, QString()));
        return;
    }
    rows_.WriteMenuName(row, column, item->statusTip());
}

void TCProg::StringGridRightClick(int row, int column)
{
    // A click beside the rows arrives as row 0 and ends here.
    if (row < FirstDataRow || row > LastDataRow)
        return;
    // The press went to the clicked cell first (a step cell keeps the current column).
    if (column > 0)
        SetCurrentCell(row, column);
    switch (column) {
    case Step:
        // The step column cannot be current, so the row changes and the column stays.
        // PopupMenu3Click later works on this row.
        SetCurrentCell(row, Col());
        remarkItem_->setChecked(rows_.RowMenuOpened(row));
        Popup(PopupMenu3_);
        break;
    case Tag:
    case JumpTag: {
        // Tag cells take numbers from 0 to 1023 by keypad, which opens with the value rows_
        // proposes for the cell.
        const STKEYRANGE range = MakeKeyRange(0, 1023, 0, QStringLiteral("tag number"), QString());
        rows_.WriteTagKeypad(row, column, Ask(range, rows_.TagKeypadInitial(row, column)));
        break;
    }
    case Opcode: Popup(PopupMenu1_); break;
    case Operand1:
    case Operand2:
        // When no menu could be built, PopupMenu2_ may still hold the entries of an earlier cell,
        // so it must not be shown.
        if (BuildOperandMenu(row, column))
            Popup(PopupMenu2_);
        break;
    default: break;
    }
}

void TCProg::PopupMenu3Click(int tag)
{
    // Works on the current row. KeyDown calls this too, with 1 to 3 for its shortcuts.
    const int row = Row();
    switch (tag) {
    case 1: rows_.ClearRow(row); break;
    case 2: rows_.InsertRow(row); break;
    case 3: rows_.DeleteRow(row); break;
    case 4: {
        // The new state is taken from the row and not from the menu item, since a checkable item
        // has already flipped itself when its signal arrives.
        const bool on = !rows_.RowIsRemark(row);
        remarkItem_->setChecked(on);
        rows_.SetRemark(row, on);
        break;
    }
    default: break;
    }
    rows_.SetModified(true);
    Repaint();
}

void TCProg::MacroClick(const QString &path)
{
    const int row = Row();
    // Taken before the dialog opens, because the dialog gets rows_ itself and can change it
    // directly. The program then counts as modified whatever the dialog's result.
    rows_.TakeUndoCopy();
    auto *dialog = TCProgM::CreateForEditor(row, this, path, &rows_);
    if (EditorSeams().exec)
        EditorSeams().exec(dialog);
    delete dialog;
    rows_.SetModified(true);
    Repaint();
}

// ---- show, settings, close ----

void TCProg::ReadSettings()
{
    const TIniFile ini(FormsIni::Path());
    const QString s = FormSection();
    // Without a stored value this chooses index 1, the unit "01". An index outside the list clears
    // the choice.
    const int sp = ini.ReadInteger(s, QStringLiteral("SpindleIndex"), 1);
    Sp_->setCurrentIndex(sp >= 0 && sp < Sp_->count() ? sp : -1);
    // A backup view shows the number of its own program, which FormShow sets, so the stored one is
    // passed over.
    if (!BackupView())
        SetProgramIndex(ini.ReadInteger(s, QStringLiteral("ProgramIndex"), 0));
    StringGrid_->verticalHeader()->setDefaultSectionSize(
        std::max(8, ini.ReadInteger(s, QStringLiteral("StringGridDefaultRowHeight"), kRowHeight)));
    // Widths are kept at 0 or more. Column 0 goes to the vertical header, the others to view
    // column c - 1, as in the constructor.
    for (int c = 0; c < Columns; ++c) {
        const int w = std::max(0, ini.ReadInteger(s, QStringLiteral("StringGridColWidth%1").arg(c), kColumnWidths[c]));
        if (c == 0)
            StringGrid_->verticalHeader()->setFixedWidth(w);
        else
            StringGrid_->setColumnWidth(c - 1, w);
    }
    rows_.SetCommentLength(ini.ReadInteger(s, QStringLiteral("CommentLength"), kDefaultCommentLength));
    // At least 1 ms, since an interval of 0 would time out as soon as the event loop gets round to
    // it.
    Timer_->setInterval(std::max(1, ini.ReadInteger(s, QStringLiteral("ExecutionMonitorInterval"), 200)));
    FileOpenFolder_ = ini.ReadString(s, QStringLiteral("FileOpenFolder"), ProgramFolder::File(QStringLiteral("Program")));
    DefaultTransmitCheck_ = ini.ReadInteger(s, QStringLiteral("DefaultTransmitCheck"), 1) != 0;
}

void TCProg::WriteSettings()
{
    TIniFile ini(FormsIni::Path());
    const QString s = FormSection();
    // "Select" and an empty choice are not stored, so the last single unit stays in the file. A
    // backup view, whose unit is cleared on show, leaves that value alone as well.
    if (Sp_->currentIndex() > 0)
        ini.WriteInteger(s, QStringLiteral("SpindleIndex"), Sp_->currentIndex());
    if (!BackupView())
        ini.WriteInteger(s, QStringLiteral("ProgramIndex"), Pr_->currentIndex());
    ini.WriteInteger(s, QStringLiteral("StringGridDefaultRowHeight"), StringGrid_->verticalHeader()->defaultSectionSize());
    for (int c = 0; c < Columns; ++c)
        ini.WriteInteger(s, QStringLiteral("StringGridColWidth%1").arg(c),
                         c == 0 ? StringGrid_->verticalHeader()->width() : StringGrid_->columnWidth(c - 1));
    ini.WriteInteger(s, QStringLiteral("CommentLength"), rows_.CommentLength());
    ini.WriteInteger(s, QStringLiteral("ExecutionMonitorInterval"), Timer_->interval());
    ini.WriteString(s, QStringLiteral("FileOpenFolder"), FileOpenFolder_);
    ini.WriteInteger(s, QStringLiteral("DefaultTransmitCheck"), DefaultTransmitCheck_ ? 1 : 0);
}

void TCProg::FormShow()
{
    // Comes first, because the steps below overrule some of what it restores and SetOptions at the
    // end needs the stored transmit check.
    ReadSettings();
    BuildMacroMenu();
    if (BackupView()) {
        Sp_->setCurrentIndex(-1);
        // A backup view has no unit chosen, so Transmit and Rec/Del are switched off.
        buttons_[3]->setEnabled(false);
        buttons_[4]->setEnabled(false);
        // Number to index: program 1 is entry 0.
        SetProgramIndex(backupNumber_ - 1);
        rows_.ClearSelection();
        // The modified flag is reset after this, so filling the rows does not count as an edit and
        // closing an untouched view asks nothing.
        rows_.Code().DecodeToGrid(backup_);
        SetToolTypeName(ProgramToolName(backup_));
        SetCurrentCell(FirstDataRow, Tag);
    }
    // Transmit shows by the level (the shown hook hides it in "Monitor only").
    rows_.SetModified(false);
    executingStep_ = 0;
    rows_.Code().SetOptions(true, DefaultTransmitCheck_);
}

void TCProg::CloseAtProgramEnd()
{
    // Destroyed whatever the answer would be (the program ends): no question that cannot be kept.
    closingAtEnd_ = true;
    // The flag above has to be up before this call, as FormCloseQuery reads it to skip the
    // question.
    TVmkForm::CloseAtProgramEnd();
}

bool TCProg::FormCloseQuery()
{
    // Written before the question, so window settings are kept even when the user then decides not
    // to close.
    WriteSettings();
    if (closingAtEnd_)
        return true;
    // Asked when there are unsaved edits and the message service exists. Any answer but Yes keeps
    // the window open.
    if (rows_.Modified() && Msge && Msge->Question(80, false) != MessageBoxResult::Yes)
        return false;
    return true;
}

void TCProg::FormClose() {}

// ---- grid events ----

bool TCProg::eventFilter(QObject *watched, QEvent *event)
{
    // Draws the corner button as a header section with the step column's title. Returning true
    // keeps the button's own painting from covering it.
    if (watched == corner_ && event->type() == QEvent::Paint) {
        QStyleOptionHeader opt;
        opt.initFrom(corner_);
        opt.palette = StringGrid_->horizontalHeader()->palette();      // drawn as a header, not greyed
        opt.state = QStyle::State_Enabled | QStyle::State_Raised;
        opt.rect = corner_->rect();
        opt.text = rows_.Cell(0, Step);
        opt.textAlignment = Qt::AlignCenter;
        QPainter painter(corner_);
        corner_->style()->drawControl(QStyle::CE_Header, &opt, &painter, corner_);
        return true;
    }
    QHeaderView *vh = StringGrid_->verticalHeader();
    const bool onCells = watched == StringGrid_->viewport();
    const bool onSteps = watched == vh->viewport();
    if (onCells || onSteps) {
        const QEvent::Type type = event->type();
        const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseMove
                           || type == QEvent::MouseButtonRelease;
        // Set for the three mouse events and null otherwise; the cases below that use it are
        // exactly those three.
        auto *me = mouse ? static_cast<QMouseEvent *>(event) : nullptr;
        switch (type) {
        case QEvent::MouseButtonPress: {
            if (!isEnabled())
                break;
            const QPoint p = me->position().toPoint();
            // Both lookups give -1 outside the rows, which becomes 0 and is swallowed by the test
            // below. A press under the last step therefore changes nothing.
            const int row = onSteps ? vh->logicalIndexAt(p.y()) + 1 : StringGrid_->rowAt(p.y()) + 1;
            const int column = onSteps ? 0 : StringGrid_->columnAt(p.x()) + 1;
            if (row < FirstDataRow)
                return true;
            if (me->button() == Qt::LeftButton) {
                leftDown_ = true;
                // Remembers the step row for a possible move; 0 says that the press was on a cell.
                pressRow_ = onSteps ? row : 0;
                rows_.MousePress(row, column);
                // The press on a step is kept from the header view. A press on a cell is passed
                // on, so that the table view makes the cell current and can start editing.
                if (onSteps)
                    return true;
                return false;
            }
            if (me->button() == Qt::RightButton) {
                // The press just moves the current cell. The menu opens on release, in the case
                // further down.
                if (column > 0)
                    SetCurrentCell(row, column);
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            if (leftDown_ && (me->buttons() & Qt::LeftButton)) {
                // Goes through global coordinates because a drag begun on the step header keeps
                // sending its events there, in the header's coordinates. While the pointer is
                // still over the header, x is negative, no column is found and the current cell
                // stays.
                const QPoint p = StringGrid_->viewport()->mapFromGlobal(me->globalPosition().toPoint());
                const int row = StringGrid_->rowAt(p.y()), column = StringGrid_->columnAt(p.x());
                // Acts when the pointer enters another cell. Moving the current cell tells rows_,
                // which lets the selection follow the drag.
                if (row >= 0 && column >= 0 && (row + 1 != Row() || column + 1 != Col()))
                    SetCurrentCell(row + 1, column + 1);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease: {
            const QPoint p = me->position().toPoint();
            if (me->button() == Qt::LeftButton) {
                leftDown_ = false;
                // A step cell dragged along the step column to another row moves that row; a
                // drag into the cells selects.
                const int to = onSteps ? vh->logicalIndexAt(p.y()) + 1 : 0;
                // Worked out before MouseRelease(), since it depends on the selection state as the
                // drag left it. Pressing step 3 and releasing on step 7 gives MoveRow(3, 7), and
                // step 7 becomes the current row.
                const bool move = pressRow_ && to >= FirstDataRow && to != pressRow_
                                  && rows_.SelectionState() == EditorSelection::Started;
                rows_.MouseRelease();
                if (move) {
                    rows_.MoveRow(pressRow_, to);
                    SetCurrentCell(to, Col());
                }
                pressRow_ = 0;
                Repaint();
                // On the cells the table view gets the release too, matching the press it was
                // given; on the steps both are kept from the header.
                return onSteps;
            }
            if (me->button() == Qt::RightButton) {
                const int row = onSteps ? vh->logicalIndexAt(p.y()) + 1 : StringGrid_->rowAt(p.y()) + 1;
                const int column = onSteps ? 0 : StringGrid_->columnAt(p.x()) + 1;
                StringGridRightClick(row, column);
                return true;
            }
            break;
        }
        // The release of the right button has already opened the menu, so this event must not lead
        // to a second one.
        case QEvent::ContextMenu: return true;
        default: break;
        }
        return TVmkForm::eventFilter(watched, event);
    }
    // The context menu while a cell is typed in: the typing ends, then the cell's right click.
    if (event->type() == QEvent::ContextMenu && watched != StringGrid_ && watched->isWidgetType()
        && StringGrid_->viewport()->isAncestorOf(static_cast<QWidget *>(watched))) {
        auto *editor = static_cast<QWidget *>(watched);
        QAbstractItemDelegate *delegate = StringGrid_->itemDelegate();
        // Commit before close, as in the delegate. The editor sat on the current cell, so Row()
        // and Col() name the cell whose menu is due.
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor);
        StringGridRightClick(Row(), Col());
        return true;
    }
    if (watched == StringGrid_) {
        if (event->type() == QEvent::KeyPress) {
            KeyDown(static_cast<QKeyEvent *>(event));
            // KeyDown accepts the keys it has dealt with, and these stop here. Others, such as the
            // arrows, go on to the table view.
            return event->isAccepted();
        }
        if (event->type() == QEvent::KeyRelease) {
            KeyUp(static_cast<QKeyEvent *>(event));
            return event->isAccepted();
        }
    }
    return TVmkForm::eventFilter(watched, event);
}

void TCProg::KeyDown(QKeyEvent *e)
{
    // Starts as not handled; the branches that consume the key accept it. eventFilter passes the
    // result on.
    e->ignore();
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    if (e->key() == Qt::Key_Shift) {
        // A held key repeats its press event, and the repeats must not start the row selection
        // anew.
        if (!e->isAutoRepeat()) {
            rows_.ShiftDown(Row());
            Repaint();
        }
        return;
    }
    if (ctrl && e->key() == Qt::Key_Insert) {
        PopupMenu3Click(2);
        e->accept();
        return;
    }
    // While a cell is typed in, Delete belongs to the editor. Otherwise Ctrl deletes the row,
    // Shift clears it, and the key alone works on the current cell; Ctrl wins if both are held.
    if (!Editing() && e->key() == Qt::Key_Delete) {
        if (ctrl)
            PopupMenu3Click(3);
        else if (shift)
            PopupMenu3Click(1);
        else
            rows_.DeleteKey(Row(), Col());
        e->accept();
        return;
    }
    // The clipboard keys act on release; the view's own copy must not run on the press.
    if (ctrl && (e->key() == Qt::Key_C || e->key() == Qt::Key_X || e->key() == Qt::Key_V))
        e->accept();
}

void TCProg::KeyUp(QKeyEvent *e)
{
    e->ignore();
    if (e->key() == Qt::Key_Shift && !e->isAutoRepeat()) {
        rows_.ShiftUp();
        Repaint();
        return;
    }
    // Ctrl must still be down when the letter is released. Repeats are left out so that holding
    // the keys pastes once.
    if (!(e->modifiers() & Qt::ControlModifier) || e->isAutoRepeat())
        return;
    if (e->key() == Qt::Key_C)
        ClipboardAction(1);
    else if (e->key() == Qt::Key_X)
        ClipboardAction(2);
    else if (e->key() == Qt::Key_V)
        ClipboardAction(3);
    else
        return;
    e->accept();
}

void TCProg::CheckBoxClick()
{
    const bool on = Han_->isChecked();
    // Flag and triggers change together: the flag permits editing and the triggers say which
    // actions start it.
    gridModel_->SetEditable(on);
    StringGrid_->setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                          | QAbstractItemView::AnyKeyPressed
                                    : QAbstractItemView::NoEditTriggers);
}

void TCProg::ComboBoxChange(QComboBox *box)
{
    if (box != Sp_)
        return;
    const int index = Sp_->currentIndex();
    // Transmit takes a single unit or "Select" for several, while Rec/Del needs a single unit,
    // hence the different bounds.
    buttons_[3]->setEnabled(index >= 0);
    buttons_[4]->setEnabled(index > 0);
    // Choosing "Select" opens the picker at once, and the chosen units are kept in UnitFlags_.
    if (index == 0 && EditorSeams().unitPicker)
        EditorSeams().unitPicker(this, UnitFlags_);
}

void TCProg::SpeedButtonClick(QPushButton *button)
{
    // Runs first because it may change which buttons are down. The state read below is the one
    // that counts for locking the controls.
    MonitorButtonClick(button);
    bool down = false;
    for (QPushButton *s : speedButtons_)
        down = down || s->isChecked();
    // While the unit's run is watched, nothing may change the program or the unit.
    for (QWidget *w : std::initializer_list<QWidget *> {Sp_, Pr_, Han_, Tty_, StringGrid_})
        w->setEnabled(!down);
    for (int tag : {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14})
        buttons_[tag]->setEnabled(!down);
}

// ---- buttons ----

void TCProg::BitBtnClick(int tag)
{
    switch (tag) {
    case 0: ScriptChecker(); break;
    case 1: OpenFile(); break;
    case 2: SaveFile(); break;
    case 3: Transmit(); break;
    case 4: ReceiveOrCheck(); break;
    case 5: ClearAll(); break;
    case 6: PrintProgram(); break;
    case 7: close(); break;
    case 8: ChooseToolTable(); break;
    // Copy, cut, paste and insert are clipboard actions 1 to 4, the same numbers KeyUp uses for
    // its shortcuts.
    case 10: ClipboardAction(1); break;
    case 11: ClipboardAction(2); break;
    case 12: ClipboardAction(3); break;
    case 13: ClipboardAction(4); break;
    case 14: rows_.Undo(); break;
    case 20: Options(); break;
    default: break;
    }
}

void TCProg::ScrollToErrorRow()
{
    // 0 means that no cell is marked. Otherwise the low 16 bits hold the row: 0x0003000C is row
    // 12.
    const uint32_t cell = rows_.Code().ErrorCell();
    if (cell == 0)
        return;
    const int row = int(cell & 0xFFFF);
    const int top = TopRow();
    // Counts the rows that fit whole: a height of 417 at 19 per row gives 21. The inner max avoids
    // a division by 0 and the outer one keeps at least one row.
    const int visible = std::max(1, StringGrid_->viewport()->height() / std::max(1, StringGrid_->rowHeight(0)));
    // With top row 1 and 21 visible, rows 1 to 21 need no scrolling. Row 40 sets the bar to 39,
    // because in the view's default mode it counts rows from 0.
    if (row < top || row > top + visible - 1)
        StringGrid_->verticalScrollBar()->setValue(row - 1);
    Repaint();
}

void TCProg::ScriptChecker()
{
    // The check encodes the program for a tool type, so without one it stops with a message.
    if (ToolTypeName().isEmpty()) {
        if (Msge)
            Msge->Warning(26);
        return;
    }
    rows_.ClearSelection();
    // Lets the cleared selection be painted before the encoding starts. User input is held back so
    // that no click changes the rows in between.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // A scratch copy that is dropped at the end: the check encodes the rows but stores and sends
    // nothing.
    STPROGRAM program {};
    SetProgramToolName(program, ToolTypeName());
    // A result other than 0 is an error; the row it marked is then brought into view. Refused
    // warnings below end the same way.
    if (rows_.Code().Encode(program, false) != 0) {
        ScrollToErrorRow();
        return;
    }
    if (!rows_.Code().ConfirmWarnings(program, false)) {
        ScrollToErrorRow();
        return;
    }
    TProgCode::ShowProgramMessage(0, QStringLiteral("title"), false);
}

void TCProg::ClearAll()
{
    rows_.ClearAll();
    StringGrid_->scrollToTop();
    SetCurrentCell(FirstDataRow, Tag);
}

void TCProg::ChooseToolTable()
{
    QString name;
    STTOOLDATA tool {};
    // Any result but 0 leaves the tool type as it is.
    if (SelectToolTable(&name, &tool) != 0)
        return;
    // The name sits in an array of fixed size that need not end in a zero byte. It is read at full
    // length and cut at the first zero, if there is one.
    const QByteArray raw(tool.Tool_type_name, sizeof tool.Tool_type_name);
    const int zero = raw.indexOf('\0');
    SetToolTypeName(QString::fromLatin1(zero < 0 ? raw : raw.left(zero)), name);
}

void TCProg::Options()
{
    // The dialog gets the addresses of these two locals, so they must outlive it. Its result is
    // not looked at: values it left alone are simply set again.
    bool load = rows_.Code().LoadInputCheck();
    bool transmit = DefaultTransmitCheck_;
    auto *dialog = TCProgO::CreateWithOptions(this, &load, &transmit);
    if (EditorSeams().exec)
        EditorSeams().exec(dialog);
    delete dialog;
    DefaultTransmitCheck_ = transmit;
    // The transmit check is also remembered and written to the settings. The load check is not,
    // and FormShow turns it on again.
    rows_.Code().SetOptions(load, transmit);
}

void TCProg::PrintProgram()
{
    TPrint print(this);
    // If the document cannot be started, nothing is printed and EndDoc() is not called.
    if (!print.BeginDoc(QStringLiteral("Program"), 0))
        return;
    const double now = DateText::Encode(QDateTime::currentDateTime());
    const QString format = SystemData ? SystemData->DateFormat() : QStringLiteral("yyyy/mm/dd");
    // Found by the object name given in the constructor. Under another name the printed caption
    // would be empty.
    auto *label3 = findChild<QLabel *>(QStringLiteral("Label3"));
    PrintProgramRows(print, rows_, windowTitle(), label3 ? label3->text() : QString(), ToolTypeName(),
                     QStringLiteral("The printing date : ") + DateText::Format(format, now));
    print.EndDoc();
}

// ---- files and clipboard ----

bool TCProg::LoadProgramFile(const QString &path)
{
    TProgramFileHeader header;
    // Filled with the present values first, so a field that the file does not set keeps what the
    // window shows.
    header.programIndex = ProgramIndex();
    header.toolTypeName = ToolTypeName();
    const bool ok = rows_.Load(path, &header);
    SetProgramIndex(header.programIndex);
    // The header carries no table name, so the tool tip is handed back unchanged.
    SetToolTypeName(header.toolTypeName, Tty_->toolTip());
    return ok;
}

bool TCProg::SaveProgramFile(const QString &path)
{
    TProgramFileHeader header;
    header.unitIndex = Sp_->currentIndex();
    header.programIndex = ProgramIndex();
    header.toolTypeName = ToolTypeName();
    return rows_.Save(path, header);
}

void TCProg::OpenFile()
{
    // The file replaces every row: unsaved edits go only when the user says so, as at Close.
    if (rows_.Modified() && Msge && Msge->Question(80, false) != MessageBoxResult::Yes)
        return;
    // Taken before loading replaces the rows, so that Undo can bring the former program back.
    rows_.TakeUndoCopy();
    rows_.ClearSelection();
    const QString path = EditorSeams().fileDialog ? EditorSeams().fileDialog(this, false, FileOpenFolder_, SaveFileName_)
                                                   : QString();
    if (path.isEmpty())
        return;
    // Clears what an earlier file left, so the text tested after a failed load belongs to this
    // file.
    ClearLastFileFault();
    if (!LoadProgramFile(path)) {
        // What the grid holds is still the user's: no new name, no new folder. A file too large
        // or not a regular file is named with its reason.
        if (Msge && !LastFileFaultText().isEmpty())
            Msge->WarningDetail(9, LastFileFaultText());
        else if (Msge)
            Msge->Warning(9);
        Repaint();
        return;
    }
    // From here on the load has succeeded: title, folder and proposed file name now follow the new
    // file.
    SetCurrentCell(FirstDataRow, Tag);
    setWindowTitle(QFileInfo(path).fileName());
    FileOpenFolder_ = QFileInfo(path).absolutePath();
    SaveFileName_ = path;
}

void TCProg::SaveFile()
{
    QString folder = FileOpenFolder_;
    if (!ToolTypeName().isEmpty()) {
        // With a tool type set, saving starts in that type's own folder, which is created if
        // missing. FileOpenFolder_ stays unchanged, so Open still starts where it did.
        folder = ProgramToolFolder(ProgramFolder::Path(), ToolTypeName());
        QDir().mkpath(folder);
    }
    rows_.ClearSelection();
    const QString path = EditorSeams().fileDialog ? EditorSeams().fileDialog(this, true, folder, SaveFileName_) : QString();
    if (path.isEmpty())
        return;
    if (!SaveProgramFile(path)) {
        if (Msge)
            Msge->Warning(9);
        return;
    }
    // Set after a successful save, so a cancelled or failed one keeps the old title and proposed
    // name.
    setWindowTitle(QFileInfo(path).fileName());
    SaveFileName_ = path;
}

void TCProg::ClipboardAction(int action)
{
    QClipboard *clipboard = QApplication::clipboard();
    switch (action) {
    case 1: {
        const QString text = rows_.Copy();
        // With nothing to copy, the clipboard keeps what it had; the same goes for cut.
        if (!text.isEmpty())
            clipboard->setText(text);
        break;
    }
    case 2: {
        const QString text = rows_.Cut();
        if (!text.isEmpty())
            clipboard->setText(text);
        break;
    }
    case 3:
    // Both paste at the current row; the last argument is true for action 4, the Insert button.
    case 4: rows_.Paste(clipboard->text(), Row(), action == 4); break;
    default: break;
    }
    Repaint();
}
