/*
 * Polls a unit's recorded serial traffic and shows it as coloured lines. SpeedButtonClick sends
 * the start or stop command; once a start succeeds, a timer tick reads the ticked directions in
 * one job, and the reply cuts out frames, stores them in the history, appends their lines and
 * rearms the timer. The history holds frames as bytes, so a change of display form can redraw
 * them. The session number and the closing flag keep late replies out of the view. The code dialog
 * edits the form's own codes through a reference, and closing the form saves them with its other
 * settings.
 */
#include "VMKMasterCSemo.h"

#include "FormsIni.h"
#include "IniFile.h"
#include "MonitorPoll.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <array>

QPointer<TCSemo> CSemo;
QPointer<TCSemoS> CSemoS;

namespace {
const QString kSection = QStringLiteral("CSemo");
constexpr int kInterval = 200;
constexpr int kModeStart = 0, kModeIn = 1, kModeOut = 2, kModeStop = 3;
constexpr int kWarningNoStart = 6;

struct TRingRead {
    int result = -1;                // new bytes, 0 nothing new, -1 failed
    int position = 0;
    std::array<uint8_t, 257> bytes{};
};
// One tick's request and reply together: the flags say which directions were asked for, and ring 0
// is IN, ring 1 OUT. A direction not asked for keeps result -1 and is skipped by its flag.
struct TSerialPoll {
    bool in = false, out = false;
    TRingRead ring[2];
};
}

// ---------------------------------------------------------------- the code dialog

TCSemoS *TCSemoS::CreateWithCodes(SerialMonitor::STSERIALCODES &codes, QWidget *owner)
{
    return new TCSemoS(codes, owner);
}

// The codes are held by reference and belong to the caller, so they must outlive the dialog;
// TCSemo keeps to this by running it modally and deleting it afterwards.
TCSemoS::TCSemoS(SerialMonitor::STSERIALCODES &codes, QWidget *owner)
    : TVmkDialog(owner, QStringLiteral("CSemoS")), codes_(codes)
{
    setWindowTitle(QStringLiteral("Setting"));
    auto *l1 = MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("Header code:"));
    l1->setGeometry(8, 12, 100, 20);
    Hed_ = MakeControl<QLineEdit>(this, "Hed", "TEdit");
    Hed_->setGeometry(110, 10, 300, 22);
    auto *l2 = MakeControl<QLabel>(this, "Label2", "TLabel", QStringLiteral("Terminal code:"));
    l2->setGeometry(8, 42, 100, 20);
    Ter_ = MakeControl<QLineEdit>(this, "Ter", "TEdit");
    Ter_->setGeometry(110, 40, 300, 22);
    for (QLineEdit *e : {Hed_, Ter_})
        e->setMaxLength(48);
    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("OK"));
    BitBtn1_->setGeometry(224, 74, 90, 26);
    BitBtn2_ = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Cancel"));
    BitBtn2_->setGeometry(320, 74, 90, 26);
    connect(BitBtn1_, &QPushButton::clicked, this, [this] { BitBtnClick(0); });
    connect(BitBtn2_, &QPushButton::clicked, this, [this] { BitBtnClick(1); });
    setFixedSize(418, 108);
    Hed_->setText(SerialMonitor::CodesText(codes.Header, codes.HeaderCount));
    Ter_->setText(SerialMonitor::CodesText(codes.Terminal, codes.TerminalCount));
    CSemoS = this;
    FormCreated();
}

void TCSemoS::BitBtnClick(int tag)
{
    if (tag != 0) {
        reject();
        return;
    }
    // Emptied first, so that a shorter new list leaves no old codes behind. Cancel has returned
    // above without touching the caller's codes.
    codes_ = SerialMonitor::STSERIALCODES{};
    codes_.HeaderCount = SerialMonitor::ParseCodes(Hed_->text(), codes_.Header);
    codes_.TerminalCount = SerialMonitor::ParseCodes(Ter_->text(), codes_.Terminal);
    accept();
}

// ---------------------------------------------------------------- the monitor

TCSemo::TCSemo(QWidget *owner) : TVmkForm(owner, QStringLiteral("CSemo"))
{
    setWindowTitle(QStringLiteral("Serial monitor"));
    SetResizable(true);
    auto *l1 = MakeControl<QLabel>(this, "Label1", "TLabel", QStringLiteral("SP No.:"));
    l1->setGeometry(8, 12, 50, 20);
    Sp_ = MakeControl<QComboBox>(this, "Sp", "TComboBox");
    Sp_->setGeometry(60, 10, 60, 22);
    for (int u = 1; u <= 32; ++u)
        Sp_->addItem(QString::asprintf("%2.2d", u), u);
    Sp_->setMaxVisibleItems(12);
    SpeedButton1_ = MakeControl<QPushButton>(this, "SpeedButton1", "TSpeedButton", QStringLiteral("Monitor"));
    SpeedButton1_->setCheckable(true);
    SpeedButton1_->setGeometry(128, 8, 80, 26);
    // Starting the monitor writes the unit's recording command.
    MarkUnitChanging(SpeedButton1_);
    // The three groups side by side, each as wide as its buttons and its title need in this
    // font; the window's least width holds them all.
    const QFontMetrics fm(font());
    const auto buttonWidth = [&fm](const QString &text) { return fm.horizontalAdvance(text) + 28; };
    // Here buttons is the running x after the last button, not a count. With three channel buttons
    // at their least width of 78, x goes 8, 88, 168, 248 and the group is at least 256 wide.
    const auto groupWidth = [&fm](const QString &title, int buttons) {
        return std::max(buttons + 8, fm.horizontalAdvance(title) + 24);
    };
    auto *ch = MakeControl<QGroupBox>(this, "Ch", "TRadioGroup", QStringLiteral("Object channel"));
    ChGroup_ = new QButtonGroup(this);
    const char *channels[3] = {"RS232 1", "RS485", "RS232 2"};
    int x = 8;
    for (int i = 0; i < 3; ++i) {
        Ch_[i] = new QRadioButton(QLatin1String(channels[i]), ch);
        const int w = std::max(78, buttonWidth(Ch_[i]->text()));
        Ch_[i]->setGeometry(x, 18, w, 20);
        ChGroup_->addButton(Ch_[i], i);
        x += w + 2;
    }
    ch->setGeometry(216, 2, groupWidth(ch->title(), x), 44);
    Ch_[0]->setChecked(true);
    auto *df = MakeControl<QGroupBox>(this, "Df", "TRadioGroup", QStringLiteral("Display form"));
    DfGroup_ = new QButtonGroup(this);
    const char *forms[2] = {"ASCII", "HEX"};
    x = 8;
    for (int i = 0; i < 2; ++i) {
        Df_[i] = new QRadioButton(QLatin1String(forms[i]), df);
        const int w = std::max(54, buttonWidth(Df_[i]->text()));
        Df_[i]->setGeometry(x, 18, w, 20);
        DfGroup_->addButton(Df_[i], i);
        x += w + 2;
    }
    df->setGeometry(ch->geometry().right() + 7, 2, groupWidth(df->title(), x), 44);
    Df_[0]->setChecked(true);
    auto *rb = MakeControl<QGroupBox>(this, "Rb", "TGroupBox", QStringLiteral("Reference buffer"));
    RbI_ = MakeControl<QCheckBox>(rb, "RbI", "TCheckBox", QStringLiteral("IN"));
    RbO_ = MakeControl<QCheckBox>(rb, "RbO", "TCheckBox", QStringLiteral("OUT"));
    x = 8;
    for (QCheckBox *b : {RbI_, RbO_}) {
        const int w = std::max(46, buttonWidth(b->text()));
        b->setGeometry(x, 18, w, 20);
        x += w + 2;
    }
    rb->setGeometry(df->geometry().right() + 7, 2, groupWidth(rb->title(), x), 44);
    // QRect::right() is left + width - 1. At the least button widths, with no title wider than its
    // buttons, the groups end at 471, 605 and 723, so the form is 732 wide; a larger font widens
    // it further, and 700 is the floor.
    const int designWidth = std::max(700, rb->geometry().right() + 9);
    RichEdit_ = MakeControl<QTextEdit>(this, "RichEdit", "TRichEdit");
    RichEdit_->setReadOnly(true);
    RichEdit_->setLineWrapMode(QTextEdit::NoWrap);
    RichEdit_->setMinimumSize(650, 55);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(16);
    RichEdit_->setFont(fixed);
    RichEdit_->clear();
    BitBtn1_ = MakeControl<QPushButton>(this, "BitBtn1", "TBitBtn", QStringLiteral("Clear"));
    BitBtn2_ = MakeControl<QPushButton>(this, "BitBtn2", "TBitBtn", QStringLiteral("Setting"));
    BitBtn3_ = MakeControl<QPushButton>(this, "BitBtn3", "TBitBtn", QStringLiteral("Close"));
    int tag = 0;
    for (QPushButton *b : {BitBtn1_, BitBtn2_, BitBtn3_}) {
        b->setProperty("Tag", tag);
        connect(b, &QPushButton::clicked, this, [this, tag] { BitBtnClick(tag); });
        ++tag;
    }
    connect(SpeedButton1_, &QPushButton::clicked, this, &TCSemo::SpeedButtonClick);
    connect(DfGroup_, &QButtonGroup::idClicked, this, [this](int) { RadioGroupClick(); });
    Timer_ = new QTimer(this);
    Timer_->setObjectName(QStringLiteral("Timer"));
    Timer_->setSingleShot(true);
    Timer_->setInterval(kInterval);
    connect(Timer_, &QTimer::timeout, this, &TCSemo::TimerTimer);
    setMinimumWidth(designWidth);
    SetDesignSize(designWidth, 420);
    resize(designWidth, 420);
    CSemo = this;
    FormCreated();
}

TCSemo::~TCSemo()
{
    if (CSemo == this)
        CSemo = nullptr;
}

void TCSemo::resizeEvent(QResizeEvent *e)
{
    TVmkForm::resizeEvent(e);
    // The text takes what lies between 52 pixels of controls above and 40 below: at height 420 it
    // is 328 high and ends at 380, with the buttons at 386.
    RichEdit_->setGeometry(0, 52, width(), height() - 52 - 40);
    const int y = height() - 34;
    BitBtn1_->setGeometry(8, y, 90, 26);
    BitBtn2_->setGeometry(104, y, 90, 26);
    BitBtn3_->setGeometry(width() - 98, y, 90, 26);
}

int TCSemo::Unit() const
{
    return Sp_->currentIndex() >= 0 ? Sp_->currentData().toInt() : 0;
}

QStringList TCSemo::Lines() const
{
    QStringList lines = RichEdit_->toPlainText().split(QLatin1Char('\n'));
    if (lines.size() == 1 && lines[0].isEmpty())
        lines.clear();
    return lines;
}

void TCSemo::ReadWriteSettings(int direction)
{
    TIniFile ini(FormsIni::Path());
    if (direction == 0) {
        Sp_->setCurrentIndex(ini.ReadIntegerIn(kSection, QStringLiteral("SpindleIndex"), 0, 0, 31));
        // The bounds 0 to 2 match the size of Ch_, which the stored value indexes directly; the
        // same holds for Df_ with 0 to 1.
        Ch_[ini.ReadIntegerIn(kSection, QStringLiteral("ObjectChannel"), 0, 0, 2)]->setChecked(true);
        RbI_->setChecked(ini.ReadBool(kSection, QStringLiteral("ReferenceINBuffer"), false));
        RbO_->setChecked(ini.ReadBool(kSection, QStringLiteral("ReferenceOUTBuffer"), false));
        Df_[ini.ReadIntegerIn(kSection, QStringLiteral("DisplayForm"), 0, 0, 1)]->setChecked(true);
        codes_ = SerialMonitor::ReadCodes(ini, kSection);
    } else {
        ini.WriteInteger(kSection, QStringLiteral("SpindleIndex"), Sp_->currentIndex());
        ini.WriteInteger(kSection, QStringLiteral("ObjectChannel"), ChGroup_->checkedId());
        ini.WriteBool(kSection, QStringLiteral("ReferenceINBuffer"), RbI_->isChecked());
        ini.WriteBool(kSection, QStringLiteral("ReferenceOUTBuffer"), RbO_->isChecked());
        ini.WriteInteger(kSection, QStringLiteral("DisplayForm"), DfGroup_->checkedId());
        SerialMonitor::WriteCodes(ini, kSection, codes_);
    }
}

void TCSemo::FormShow()
{
    ReadWriteSettings(0);
    BitBtnClick(0);
}

bool TCSemo::FormCloseQuery()
{
    // Closing while monitoring ends the polls with the window; the unit is not told to stop.
    closing_ = true;
    Timer_->stop();
    ReadWriteSettings(1);
    return true;
}

// Locks the unit and channel while recording runs. The ticks and the stop command take the unit
// from the combo box, so it must still show the unit that was started.
void TCSemo::SetIdle(bool idle)
{
    Sp_->setEnabled(idle);
    for (QRadioButton *b : Ch_)
        b->setEnabled(idle);
}

void TCSemo::SpeedButtonClick()
{
    const int unit = Unit();
    // The button is checkable and has already toggled when clicked arrives: unchecked here means
    // the user is ending the monitor.
    if (!SpeedButton1_->isChecked()) {
        Timer_->stop();
        monitoring_ = false;
        // Advancing the number here too makes a poll still in flight stale: begun in session 3, it
        // returns to find 4 and is dropped, even if monitoring has started again by then.
        ++session_;
        StartMonitorJob(
            this,
            [unit](TTransferContext &cx) {
                uint8_t none[257];
                cx.Comms().ReadSerialMonitor(unit, kModeStop, none, nullptr, 0);
                return 0;
            },
            nullptr);
        SetIdle(true);
        return;
    }
    // Button ids count from 0 and the channels in the command from 1, so RS485 with id 1 is sent
    // as 2.
    const int channel = ChGroup_->checkedId() + 1;
    // Disabled until the unit answers, so that no stop can be sent while the start is undecided.
    SpeedButton1_->setEnabled(false);
    QPointer<TCSemo> self(this);
    StartMonitorRead<int>(
        this,
        [unit, channel](TWinComms &c) {
            uint8_t none[257];
            return c.ReadSerialMonitor(unit, kModeStart, none, nullptr, channel);
        },
        [self](const int &result, bool cancelled) {
            if (!self || cancelled || self->closing_)
                return;
            self->SpeedButton1_->setEnabled(true);
            if (result < 0) {
                // setChecked does not emit clicked, so releasing the button sends no stop command.
                self->SpeedButton1_->setChecked(false);
                if (Msge)
                    Msge->Warning(kWarningNoStart);
                return;
            }
            self->lastIn_ = self->lastOut_ = 0;
            self->monitoring_ = true;
            ++self->session_;
            self->SetIdle(false);
            self->Timer_->start();
        },
        false);
}

// Starts one poll. The box states and positions are copied here, because the job's function works
// on these copies and touches no member; a box ticked meanwhile counts from the next tick. With
// neither box ticked the job reads nothing, yet its reply keeps the timer going.
void TCSemo::TimerTimer()
{
    Timer_->stop();
    if (!monitoring_ || job_ || closing_)
        return;
    const int unit = Unit();
    TSerialPoll request;
    request.in = RbI_->isChecked();
    request.out = RbO_->isChecked();
    const int last[2] = {lastIn_, lastOut_};
    const int session = session_;
    QPointer<TCSemo> self(this);
    job_ = StartMonitorRead<TSerialPoll>(
        this,
        [unit, request, last0 = last[0], last1 = last[1]](TWinComms &c) {
            TSerialPoll p = request;
            const int lasts[2] = {last0, last1};
            for (int ring = 0; ring < 2; ++ring) {
                if (ring == 0 ? !p.in : !p.out)
                    continue;
                TRingRead &r = p.ring[ring];
                r.result = c.ReadSerialMonitor(unit, ring == 0 ? kModeIn : kModeOut, r.bytes.data(), &r.position, lasts[ring]);
            }
            return p;
        },
        [self, session](const TSerialPoll &p, bool cancelled) {
            if (!self)
                return;
            // Released before the checks, so that no early return leaves the form believing a poll
            // is running.
            self->job_ = nullptr;
            if (cancelled || self->closing_ || session != self->session_ || !self->monitoring_)
                return;
            for (int ring = 0; ring < 2; ++ring) {
                if (ring == 0 ? !p.in : !p.out)
                    continue;
                const TRingRead &r = p.ring[ring];
                // A failed read tries again from the same position.
                if (r.result <= 0)
                    continue;
                (ring == 0 ? self->lastIn_ : self->lastOut_) = r.position;
                // The reply is cut with the codes as they are now, so OK in the code dialog
                // affects later frames but does not cut stored ones anew.
                const QByteArray frame = SerialMonitor::ExtractFrame(r.bytes.data(), r.result, self->codes_);
                const int32_t direction = ring == 0 ? SerialMonitor::DirectionIn : SerialMonitor::DirectionOut;
                if (self->history_.StoreFrame(frame, direction)) {
                    // The oldest frame has left the history, so the view's first line must go too.
                    // On the first block the selection covers only its text; extending it to the
                    // next block takes in the separator as well, so no empty line remains at the
                    // top.
                    QTextCursor c(self->RichEdit_->document()->firstBlock());
                    c.select(QTextCursor::BlockUnderCursor);
                    c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
                    c.removeSelectedText();
                }
                self->ShowFrame(self->history_.Frame(self->history_.Count() - 1));
            }
            self->Timer_->start();
        });
}

void TCSemo::ShowFrame(const SerialMonitor::TFrame &frame)
{
    const bool hex = DfGroup_->checkedId() == 1;
    const bool out = frame.direction == SerialMonitor::DirectionOut;
    // The view follows the newest line unless the user scrolled up to read an older one.
    QScrollBar *bar = RichEdit_->verticalScrollBar();
    // Taken before the text is inserted, because the insertion can raise the maximum and a view at
    // the bottom would no longer look so.
    const bool following = bar->value() >= bar->maximum();
    QTextCursor c(RichEdit_->document());
    c.movePosition(QTextCursor::End);
    // An empty document already has one block, so the first frame uses it and no blank line leads
    // the view.
    if (!RichEdit_->document()->isEmpty())
        c.insertBlock();
    QTextCharFormat prefix;
    prefix.setFontWeight(QFont::Bold);
    prefix.setForeground(out ? QColor(0, 128, 0) : QColor(0, 0, 255));
    c.insertText(SerialMonitor::Prefix(frame.direction, RbI_->text(), RbO_->text()), prefix);
    // The empty format ends the bold and colour of the prefix; without it the frame's text would
    // inherit them.
    c.insertText(SerialMonitor::FrameText(frame.bytes, hex), QTextCharFormat());
    if (following)
        bar->setValue(bar->maximum());
}

void TCSemo::Redraw()
{
    RichEdit_->clear();
    for (int i = 0; i < history_.Count(); ++i)
        ShowFrame(history_.Frame(i));
}

void TCSemo::RadioGroupClick()
{
    Redraw();
}

void TCSemo::BitBtnClick(int tag)
{
    switch (tag) {
    // The read positions stay as they are, so a running monitor goes on with new bytes and does
    // not fetch the cleared ones again.
    case 0:
        history_.Clear();
        RichEdit_->clear();
        return;
    case 1: {
        TCSemoS *dialog = TCSemoS::CreateWithCodes(codes_, this);
        // exec runs its own event loop, so polls go on behind the dialog with the old codes until
        // OK replaces them.
        dialog->exec();
        delete dialog;
        return;
    }
    case 2:
        close();
        return;
    default:
        return;
    }
}
