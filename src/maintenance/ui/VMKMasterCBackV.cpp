/*
 * Displays the settings of a backup image that have no view of their own, on eight read-only tab
 * pages, and prints them. The constructor only builds the controls and registers them by object
 * name in components_; FormShow then converts the image into values_ and writes the texts through
 * SetText, SetRadio and SetList, which look the controls up by those names. A name must therefore
 * be spelled alike in both places. Later user actions only choose what is shown: the user home
 * number, and the direction of the Anybus static grid.
 */
#include "VMKMasterCBackV.h"

#include "AnybusStaticItems.h"
#include "DateText.h"
#include "JointGrid.h"
#include "Print.h"
#include "SystemData.h"
#include "Utils.h"
#include "VMKMasterMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstring>

QPointer<TCBackV> CBackV;

namespace {
constexpr int kStaticColumns = 4;
constexpr int kRowHeight = 18;

// Shown, never changed: no clicks, no focus, the normal colours.
void ReadOnly(QWidget *w)
{
    // The attribute also keeps clicks from child widgets, so one call on a radio group's box
    // covers all its buttons. Disabling the widget instead would grey it.
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    w->setFocusPolicy(Qt::NoFocus);
}
} // namespace

TCBackV *TCBackV::CreateWithImage(const STBACKUPIMAGE &image, QWidget *owner)
{
    return new TCBackV(image, owner);
}

// Takes its own copy of the image, so a later receive or open in the Backup window does not change
// what an open view shows or prints. No value is filled in yet.
TCBackV::TCBackV(const STBACKUPIMAGE &image, QWidget *owner)
    // An MDI child of the main window; the Backup window owns it in that it closes with it.
    : TVmkForm(Main ? static_cast<QWidget *>(Main.data()) : nullptr, QStringLiteral("CBackV")),
      image_(std::make_unique<STBACKUPIMAGE>(image)), items_(std::make_unique<TAnybusStaticItems>())
{
    // The Qt parent is the main window, so the link to the owner has to be made by hand.
    if (owner)
        connect(owner, &QObject::destroyed, this, [this] { close(); });
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Others view"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);

    PageControl_ = MakeControl<QTabWidget>(this, "PageControl", "TPageControl");
    PageControl_->setGeometry(8, 8, 496, 420);
    const auto page = [this](const char *name, const QString &caption) {
        // Created without a parent because addTab places it in the tab widget, which then owns it.
        auto *p = new QWidget;
        p->setObjectName(QLatin1String(name));
        p->setProperty("vclClass", QStringLiteral("TTabSheet"));
        PageControl_->addTab(p, caption);
        return p;
    };

    // "Port setting": the groups in the page's order, the words' channel in brackets.
    QWidget *ports = page("TabSheet1", QStringLiteral("Port setting"));
    struct Group {
        const char *name, *caption;
        int channel;
    };
    static const Group kGroups[3] = {{"GroupBox1", "RS-232C CH1", 1}, {"GroupBox2", "RS-485", 2}, {"GroupBox3", "RS-232C CH2", 3}};
    for (int g = 0; g < 3; ++g) {
        auto *box = MakeControl<QGroupBox>(ports, kGroups[g].name, "TGroupBox", QLatin1String(kGroups[g].caption));
        box->setGeometry(8, 8 + 84 * g, 470, 78);
        // The channel number completes the control names, "PS_Bau1" to "PS_Bau3" and "PS_Dev1" to
        // "PS_Dev3", which FormShow builds again to fill them.
        const QByteArray baud = "PS_Bau" + QByteArray::number(kGroups[g].channel);
        const QByteArray dev = "PS_Dev" + QByteArray::number(kGroups[g].channel);
        Value(box, baud.constData(), QStringLiteral("Baudrate:"), 8, 20, 140);
        Value(box, dev.constData(), QStringLiteral("Device:"), 8, 48, 140);
    }
    Radio(ports, "PS_Pot", QStringLiteral("Printer output trigger"), Backup::PrinterTriggerItems(), 8, 262);

    // "Anybus".
    QWidget *anybus = page("TabSheet2", QStringLiteral("Anybus"));
    Radio(anybus, "AB_Use", QStringLiteral("Type selection"), Backup::AnybusUseItems(), 8, 4);
    // Created and filled like the others but hidden; the extension list takes its place on the
    // page. The control still exists, so its value can be looked up by name.
    Radio(anybus, "AB_Sig", QStringLiteral("Stop signal"), Backup::StopSignalItems(), 250, 4)->hide();
    List(anybus, "ComboBox_Anybus_Extension", Backup::ExtensionItems(), 250, 20, 160);
    Value(anybus, "AB_Mon", QStringLiteral("Device type:"), 8, 100);
    auto *ethernet = MakeControl<QGroupBox>(anybus, "GroupBox_EthernetIP", "TGroupBox", QStringLiteral("Ethernet/IP"));
    ethernet->setGeometry(8, 130, 470, 100);
    ethernet->setEnabled(false);
    const char *const rows[3] = {"IP", "SM", "GW"};
    const char *const rowLabels[3] = {"IP Address:", "Sub net mask:", "Gateway:"};
    for (int r = 0; r < 3; ++r) {
        Add(MakeControl<QLabel>(ethernet, QByteArray("Label_" + QByteArray(rows[r])).constData(), "TLabel",
                                QLatin1String(rowLabels[r])))
            ->setGeometry(8, 22 + 26 * r, 110, 20);
        for (int o = 0; o < 4; ++o) {
            // The names run from "Edit_IP1" to "Edit_GW4", with the octet counted from 1. FormShow
            // relies on this pattern.
            const QByteArray name = "Edit_" + QByteArray(rows[r]) + QByteArray::number(o + 1);
            auto *e = MakeControl<QLineEdit>(ethernet, name.constData(), "TEdit");
            e->setReadOnly(true);
            e->setAlignment(Qt::AlignRight);
            e->setGeometry(120 + 56 * o, 20 + 26 * r, 50, 22);
            Add(e);
        }
    }
    Value(anybus, "AB_ComCheck", QStringLiteral("Check communication:"), 8, 240);
    auto *station = MakeControl<QGroupBox>(anybus, "GroupBox_StationName", "TGroupBox", QStringLiteral("Station name"));
    station->setGeometry(8, 272, 470, 56);
    auto *use = MakeControl<QCheckBox>(station, "CheckBox_Use_SN", "TCheckBox", QStringLiteral("Use"));
    use->setGeometry(8, 22, 60, 22);
    ReadOnly(use);
    Add(use);
    auto *name = MakeControl<QLineEdit>(station, "Edit_StationName", "TEdit");
    name->setReadOnly(true);
    name->setGeometry(80, 22, 200, 22);
    Add(name);
    Add(MakeControl<QCheckBox>(anybus, "CheckBox_Anybus", "TCheckBox"))->hide();

    // "JOG speed".
    QWidget *jog = page("TabSheet3", QStringLiteral("JOG speed"));
    // The control names count from 1 while the captions count from 0, so "JS_Jog1" stands beside
    // "JOG speed 0".
    for (int j = 0; j < 4; ++j) {
        const QByteArray n = "JS_Jog" + QByteArray::number(j + 1);
        Value(jog, n.constData(), QStringLiteral("JOG speed %1 (mm/s):").arg(j), 8, 12 + 30 * j);
    }
    Value(jog, "JS_JogT", QStringLiteral("JOG Thrust control (%):"), 8, 132);

    // "Home position".
    QWidget *home = page("TabSheet4", QStringLiteral("Home position"));
    auto *sys = MakeControl<QGroupBox>(home, "GroupBox_Sys", "TGroupBox", QStringLiteral("Sys home"));
    sys->setGeometry(8, 8, 470, 56);
    Value(sys, "HP_Sys", QStringLiteral("Value:"), 8, 22);
    auto *user = MakeControl<QGroupBox>(home, "GroupBox_Usr", "TGroupBox", QStringLiteral("User home"));
    user->setGeometry(8, 72, 470, 90);
    Add(MakeControl<QLabel>(user, "Label_Pn", "TLabel", QStringLiteral("Table No.:")))->setGeometry(8, 24, 110, 20);
    HP_Pn_ = List(user, "HP_Pn", Backup::UserHomeItems(), 240, 20, 70);
    // Undoes what List applied through ReadOnly: this box must take clicks and focus, because it
    // selects which user home value is displayed.
    HP_Pn_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    HP_Pn_->setFocusPolicy(Qt::StrongFocus);
    connect(HP_Pn_, QOverload<int>::of(&QComboBox::activated), this, [this](int) { ComboBoxChange(); });
    Value(user, "HP_Usr", QStringLiteral("Value:"), 8, 52);

    // "Area signal".
    QWidget *area = page("TabSheet5", QStringLiteral("Area signal"));
    // One header row and four areas, one header column and two strokes. Every cell gets its item
    // here, which lets FormShow write to them without a null check.
    AS_StringGrid_ = MakeControl<QTableWidget>(area, "AS_StringGrid", "TStringGrid", 5, 3);
    AS_StringGrid_->horizontalHeader()->hide();
    AS_StringGrid_->verticalHeader()->hide();
    AS_StringGrid_->setProperty("FixedRows", 1);
    AS_StringGrid_->setProperty("FixedCols", 1);
    AS_StringGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AS_StringGrid_->setSelectionMode(QAbstractItemView::NoSelection);
    const QStringList areaHeader = {QStringLiteral("Area No."), QStringLiteral("Upper stroke(mm)"), QStringLiteral("Lower stroke(mm)")};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c) {
            auto *item = new QTableWidgetItem(r == 0 ? areaHeader[c] : (c == 0 ? Backup::AreaRowNames()[r - 1] : QString()));
            item->setTextAlignment(r == 0 || c == 0 ? Qt::AlignCenter : (Qt::AlignRight | Qt::AlignVCenter));
            // Only the eight value cells get the large font; headings and area names take the
            // button colour to look like fixed cells.
            if (r > 0 && c > 0) {
                QFont big = font();
                big.setPointSize(14);
                item->setFont(big);
            } else {
                item->setBackground(palette().button());
            }
            AS_StringGrid_->setItem(r, c, item);
        }
    for (int c = 0; c < 3; ++c)
        AS_StringGrid_->setColumnWidth(c, 150);
    AS_StringGrid_->setGeometry(8, 8, 3 * 150 + 6, 5 * 30 + 6);
    for (int r = 0; r < 5; ++r)
        AS_StringGrid_->setRowHeight(r, 30);
    Add(AS_StringGrid_);

    // "Others".
    QWidget *others = page("TabSheet6", QStringLiteral("Others"));
    Value(others, "OT_Trci", QStringLiteral("Loadrate sampling interval (mS):"), 8, 8);
    Value(others, "OT_Trmt", QStringLiteral("Loadrate mean times:"), 8, 38);
    Value(others, "OT_Lsi", QStringLiteral("Load/Stroke interval (mS):"), 8, 68);
    Value(others, "OT_Zeca", QStringLiteral("ZERO,CAL execution:"), 8, 98);
    Value(others, "OT_PJ_Wait", QStringLiteral("PJ response waiting time:"), 8, 128);
    Value(others, "OT_OperateHistory", QStringLiteral("Update of operation history:"), 8, 158);
    Add(MakeControl<QLabel>(others, "Label_F_LDRT", "TLabel", QStringLiteral("Use F.LDRT:")))->setGeometry(8, 192, 230, 20);
    List(others, "Use_F_LDRT", Backup::FLdrtItems(), 240, 188, 120);
    Add(MakeControl<QLabel>(others, "Label18", "TLabel", QStringLiteral("Use P.LDRT:")))->setGeometry(8, 222, 230, 20);
    List(others, "Use_P_LDRT", Backup::PLdrtItems(), 240, 218, 120);
    Value(others, "OT_JudgingMethod", QStringLiteral("Judging method:"), 8, 248);
    // Renames the label Value has just made. Its key in components_ was taken before that, so it
    // is still found as "OT_JudgingMethod_Label".
    components_.value(QStringLiteral("OT_JudgingMethod_Label"))->setObjectName(QStringLiteral("Label17"));
    // Kept in the image, not offered here.
    for (const char *hidden : {"OT_Filt", "p_Use_F_LDRT", "p_Use_P_LDRT"})
        Add(MakeControl<QLineEdit>(others, hidden, "TEdit"))->hide();

    // "PC watch".
    QWidget *watch = page("TabSheet7", QStringLiteral("PC watch"));
    Value(watch, "PC_Nume", QStringLiteral("Numerical:"), 8, 8);
    Value(watch, "PC_Wave", QStringLiteral("Wave:"), 8, 38);

    // "Anybus static".
    QWidget *statics = page("TabSheet8", QStringLiteral("Anybus static"));
    // A bare tab bar without pages: both directions share the single grid below, which is refilled
    // on a switch.
    TabControl_AnybusStatic_ = MakeControl<QTabBar>(statics, "TabControl_AnybusStatic", "TTabControl");
    TabControl_AnybusStatic_->addTab(QStringLiteral("Input"));
    TabControl_AnybusStatic_->addTab(QStringLiteral("Output"));
    TabControl_AnybusStatic_->setGeometry(8, 4, 200, 26);
    // Connected after the tabs are added, because adding the first one makes it current and emits
    // currentChanged. The handler would then run before the grid exists.
    connect(TabControl_AnybusStatic_, &QTabBar::currentChanged, this, [this](int) { TabControlChange(); });
    StringGrid_AnybusStatic_ = MakeControl<QTableWidget>(statics, "StringGrid_AnybusStatic", "TStringGrid",
                                                         Backup::kStaticRows + 1, kStaticColumns);
    auto *g = StringGrid_AnybusStatic_;
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    // Lowered first, since a larger minimum from the style could otherwise win over the 18-pixel
    // rows.
    g->verticalHeader()->setMinimumSectionSize(8);
    g->verticalHeader()->setDefaultSectionSize(kRowHeight);
    g->setProperty("FixedRows", 1);
    g->setProperty("FixedCols", 0);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setShowGrid(false);
    const int widths[kStaticColumns] = {64, 64, 64, 220};
    for (int c = 0; c < kStaticColumns; ++c)
        g->setColumnWidth(c, widths[c]);
    // The four columns take 3 * 64 + 220 = 412 pixels; 24 more are left beside them.
    g->setGeometry(8, 32, 64 * 3 + 220 + 24, 340);
    // The grid is the delegate's parent and deletes it, as setItemDelegate takes no ownership.
    staticDelegate_ = new TJointGridDelegate(g);
    // Contents left 2 pixels in and centred down; the other cells centred in blocks of their own.
    staticDelegate_->SetCellTextFlags(TextOriginFlag::CentreDown);
    // Blocks use grid rows, in which row 0 is the header. Bank b thus starts at 1 + b *
    // kStaticRowsPerBank: with four rows in a bank, bank 1 would cover rows 5 to 8.
    QList<TJoinBlock> blocks;
    for (int c = 0; c < kStaticColumns; ++c)
        blocks << TJoinBlock {TJoinBlock::Cols, 0, 0, c, c, 12};
    // A bank's cells join as a block: each of them paints the whole bank, so the bank shows one
    // number however the view cuts it when scrolled (joined rows repaint only their ends).
    for (int b = 0; b < Backup::kStaticBanks; ++b)
        blocks << TJoinBlock {TJoinBlock::Cells, 1 + b * Backup::kStaticRowsPerBank,
                              (b + 1) * Backup::kStaticRowsPerBank, 0, 0, 12};
    // Data and Code get one block for each cell. The Contents column gets none below the header,
    // so there the plain text flags set above apply.
    for (int r = 1; r <= Backup::kStaticRows; ++r)
        for (int c = 1; c <= 2; ++c)
            blocks << TJoinBlock {TJoinBlock::Cols, r, r, c, c, 12};
    staticDelegate_->SetBlocks(blocks);
    g->setItemDelegate(staticDelegate_);
    const QStringList header = QStringLiteral("Bank,Data,Code,Contents").split(QLatin1Char(','));
    for (int c = 0; c < kStaticColumns; ++c)
        g->setItem(0, c, new QTableWidgetItem(header[c]));
    Add(g);

    static const char *const captions[2] = {"Print", "Close"};
    for (int tag = 0; tag < 2; ++tag) {
        const QByteArray n = "BitBtn" + QByteArray::number(tag + 1);
        auto *b = MakeControl<QPushButton>(this, n.constData(), "TBitBtn", QLatin1String(captions[tag]));
        b->setProperty("Tag", tag);
        b->setGeometry(300 + 104 * tag, 436, 96, 28);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        buttons_[tag] = b;
        Add(b);
    }
    Add(PageControl_);

    setWindowFlags((windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(512, 472);
    FormCreated();
}

TCBackV::~TCBackV()
{
    if (CBackV == this)
        CBackV = nullptr;
}

// Registers a control under its object name, so the name must be set before the call. A second
// control with the same name would replace the first in the lookup.
QWidget *TCBackV::Add(QWidget *w)
{
    components_.insert(w->objectName(), w);
    return w;
}

// Makes a label and a read-only field as a pair. The label is registered under the field's name
// plus "_Label" and is 230 wide; the field begins 232 to the right of x, so x = 8 puts it at 240.
QLineEdit *TCBackV::Value(QWidget *page, const char *name, const QString &label, int x, int y, int width)
{
    auto *l = MakeControl<QLabel>(page, (QByteArray(name) + "_Label").constData(), "TLabel", label);
    l->setGeometry(x, y + 2, 230, 20);
    Add(l);
    auto *e = MakeControl<QLineEdit>(page, name, "TEdit");
    e->setReadOnly(true);
    e->setGeometry(x + 232, y, width, 22);
    Add(e);
    return e;
}

// Builds one radio button for each item, in order, since SetRadio picks a button by its position.
// Only the box is registered; the buttons are reached as its children.
QWidget *TCBackV::Radio(QWidget *page, const char *name, const QString &caption, const QStringList &items, int x, int y)
{
    auto *box = MakeControl<QGroupBox>(page, name, "TRadioGroup", caption);
    auto *layout = new QVBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *r = new QRadioButton(items[i], box);
        r->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
        layout->addWidget(r);
    }
    // Height grows with the list: three items give 28 + 72 = 100 pixels.
    box->setGeometry(x, y, 220, 28 + 24 * int(items.size()));
    ReadOnly(box);
    Add(box);
    return box;
}

QComboBox *TCBackV::List(QWidget *page, const char *name, const QStringList &items, int x, int y, int width)
{
    auto *box = MakeControl<QComboBox>(page, name, "TComboBox");
    box->addItems(items);
    // Adding items to an empty box selects the first one; this takes the choice back, so nothing
    // appears chosen before the values arrive.
    box->setCurrentIndex(-1);
    box->setGeometry(x, y, width, 24);
    ReadOnly(box);
    Add(box);
    return box;
}

void TCBackV::SetRadio(const char *name, int index)
{
    QWidget *box = components_.value(QLatin1String(name));
    const QList<QRadioButton *> radios = box ? box->findChildren<QRadioButton *>() : QList<QRadioButton *>();
    // An auto-exclusive button that is checked cannot simply be unchecked. Exclusivity is lifted
    // for the update so that an index outside the items leaves every button off, and is restored
    // afterwards.
    for (QRadioButton *r : radios)
        r->setAutoExclusive(false);
    for (int i = 0; i < radios.size(); ++i)
        radios[i]->setChecked(i == index);
    for (QRadioButton *r : radios)
        r->setAutoExclusive(true);
}

void TCBackV::SetList(const char *name, int index)
{
    // An index the list does not have shows as an empty box instead of a wrong choice. An unknown
    // name, or one that is not a combo box, is ignored.
    if (auto *box = qobject_cast<QComboBox *>(components_.value(QLatin1String(name))))
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

// A name that finds no line edit is passed over silently, so a misspelled one shows up only as a
// field that stays empty.
void TCBackV::SetText(const char *name, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(components_.value(QLatin1String(name))))
        e->setText(text);
}

// Returns what a control displays as text, whatever its kind; a check box gives "1" or "0". An
// unknown name and a kind not handled here both give an empty string.
QString TCBackV::Shown(const QString &component) const
{
    QWidget *w = components_.value(component);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *c = qobject_cast<QCheckBox *>(w))
        return c->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    // A radio group is an ordinary QGroupBox by type, so the vclClass property is what tells it
    // apart. With no button checked the result is empty.
    if (w && w->property("vclClass").toString() == QLatin1String("TRadioGroup")) {
        for (QRadioButton *r : w->findChildren<QRadioButton *>())
            if (r->isChecked())
                return r->text();
        return QString();
    }
    return QString();
}

void TCBackV::FormShow()
{
    Backup::TOthersFormats formats;
    // Without SystemData the default formats of the structure are used.
    if (SystemData) {
        formats.speed = SystemData->SpeedFormat_;
        formats.stroke = SystemData->StrokeFormat_;
    }
    // Must come before ComboBoxChange further down, which reads the user homes from values_.
    values_ = Backup::OthersValues(*image_, formats);
    // The lists have to be loaded before FillStaticGrid, because ItemText takes the contents texts
    // from items_.
    items_->LoadItemLists();
    const Backup::TOthersValues &v = values_;
    PageControl_->setCurrentIndex(0);
    for (int c = 0; c < 3; ++c) {
        const QByteArray n = QByteArray::number(c + 1);
        SetText(("PS_Bau" + n).constData(), v.baud[c]);
        SetText(("PS_Dev" + n).constData(), v.device[c]);
    }
    SetRadio("PS_Pot", v.printerTrigger);
    SetRadio("AB_Use", v.anybusUse);
    SetRadio("AB_Sig", v.stopSignal);
    SetList("ComboBox_Anybus_Extension", v.extension);
    SetText("AB_Mon", v.deviceType);
    const char *const rows[3] = {"IP", "SM", "GW"};
    // Same order as rows, so both can be indexed by r: r = 1 and o = 2 write mask[2] into
    // "Edit_SM3".
    const int *octets[3] = {v.ip, v.mask, v.gateway};
    for (int r = 0; r < 3; ++r)
        for (int o = 0; o < 4; ++o)
            SetText(("Edit_" + QByteArray(rows[r]) + QByteArray::number(o + 1)).constData(), QString::number(octets[r][o]));
    SetText("AB_ComCheck", v.comCheck);
    if (auto *use = qobject_cast<QCheckBox *>(components_.value(QStringLiteral("CheckBox_Use_SN"))))
        use->setChecked(v.useStationName);
    SetText("Edit_StationName", v.stationName);
    for (int j = 0; j < 4; ++j)
        SetText(("JS_Jog" + QByteArray::number(j + 1)).constData(), v.jog[j]);
    SetText("JS_JogT", v.jogThrust);
    SetText("HP_Sys", v.sysHome);
    // Setting the index from code does not emit activated, so the handler is called directly to
    // show the first user home.
    HP_Pn_->setCurrentIndex(0);
    ComboBoxChange();
    for (int a = 0; a < 4; ++a) {
        // Row 0 and column 0 hold the headings, so area a sits in row a + 1.
        AS_StringGrid_->item(a + 1, 1)->setText(v.areaUpper[a]);
        AS_StringGrid_->item(a + 1, 2)->setText(v.areaLower[a]);
    }
    SetText("OT_Trci", v.samplingInterval);
    SetText("OT_Trmt", v.meanTimes);
    SetText("OT_Lsi", v.loadStrokeInterval);
    SetText("OT_Zeca", v.zeroCal);
    SetText("OT_PJ_Wait", v.pjWait);
    SetText("OT_OperateHistory", v.operationHistory);
    SetList("Use_F_LDRT", v.useFLdrt);
    SetList("Use_P_LDRT", v.usePLdrt);
    SetText("OT_JudgingMethod", v.judgingMethod);
    SetText("PC_Nume", v.pcNumerical);
    SetText("PC_Wave", v.pcWave);
    FillStaticGrid();
}

void TCBackV::ComboBoxChange()
{
    const int n = HP_Pn_->currentIndex();
    // No selection, or an index past the 32 homes, clears the field instead of reading outside the
    // array.
    SetText("HP_Usr", n >= 0 && n < 32 ? values_.userHome[n] : QString());
}

void TCBackV::TabControlChange()
{
    FillStaticGrid();
}

int TCBackV::GetStaticCode(int direction, int row, int rowsPerBank) const
{
    // Reads from this view's own copy of the image, not from the converted values.
    return Backup::StaticCode(*image_, direction, row, rowsPerBank);
}

void TCBackV::FillStaticGrid()
{
    // Anything other than the second tab counts as input, including -1 when no tab is current.
    const int direction = TabControl_AnybusStatic_->currentIndex() == 1 ? 1 : 0;
    for (int r = 1; r <= Backup::kStaticRows; ++r) {
        const int code = GetStaticCode(direction, r);
        // A code that is not set has no item to look up, so its contents stay blank; the Code
        // column still gets its text from StaticCodeText.
        const QString contents = code == Backup::kStaticCodeNotSet ? QString() : ItemText(direction, code);
        // Grid rows count from 1 because of the header, hence r - 1. With eight rows in a bank,
        // row 9 would give bank 1, "Data 0". The bank number goes into each row, and the
        // delegate's joined block shows it as one.
        const QString texts[kStaticColumns] = {QString::number((r - 1) / Backup::kStaticRowsPerBank),
                                               QStringLiteral("Data %1").arg((r - 1) % Backup::kStaticRowsPerBank),
                                               Backup::StaticCodeText(code), contents};
        for (int c = 0; c < kStaticColumns; ++c) {
            QTableWidgetItem *item = StringGrid_AnybusStatic_->item(r, c);
            // The first fill creates the items and the table takes them over; later fills only
            // change their texts.
            if (!item) {
                item = new QTableWidgetItem;
                StringGrid_AnybusStatic_->setItem(r, c, item);
            }
            item->setText(texts[c]);
        }
    }
    // Changing an item repaints just its own cell, while joined cells are drawn across several
    // rows, so the whole visible area is redrawn.
    StringGrid_AnybusStatic_->viewport()->update();
}

void TCBackV::BitBtnClick(int tag)
{
    if (tag == 0)
        PrintOthers();
    else if (tag == 1)
        close();
}

// Prints from values_ and the image copy, so FormShow must have run first. The result is that of
// the print routine; BitBtnClick does not use it.
bool TCBackV::PrintOthers()
{
    TPrint print(this);
    const double now = DateText::Encode(QDateTime::currentDateTime());
    // The date follows the system's own format when SystemData exists, otherwise a fixed
    // year/month/day form.
    const QString date = SystemData ? SystemData->FormatDateTime(SystemData->DateFormat(), now)
                                    : QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    // The print routine gets ItemText as a callback, so the item names on paper come from the same
    // lookup as those in the grid.
    return Backup::PrintOthers(print, values_, *image_, [this](int d, int code) { return ItemText(d, code); }, date);
}

QString TCBackV::ItemText(int direction, int code) const
{
    QString text;
    // A failed lookup gives an empty string, whatever the call may have put into text.
    return items_->GetItemText(direction, code, 0, &text) ? text : QString();
}
