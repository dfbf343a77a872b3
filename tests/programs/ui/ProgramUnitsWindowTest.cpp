// The editor's programs to and from units offscreen, against emulated units: the confirmation,
// Transmit to one unit and to "Select", the program directory with Receive, Delete and Check, the
// step monitor and the trace window. Boxes and dialogs are answered through their seams.
#include "BackupImage.h"
#include "Clock.h"
#include "DBModule.h"
#include "FormsIni.h"
#include "Msge.h"
#include "OperationAuthorityUi.h"
#include "ProgramCode.h"
#include "ProgramFolder.h"
#include "ProgramLanguage.h"
#include "SystemData.h"
#include "TransferHost.h"
#include "TransferRig.h"
#include "UnitStateRecords.h"
#include "VMKMasterCCollationList.h"
#include "VMKMasterCProg.h"
#include "VMKMasterCProgR.h"
#include "VMKMasterCProgT.h"
#include "VMKMasterCTransmitDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>

#include <deque>

using namespace ProgramGrid;

namespace {
class TAnsweringBox : public IMessageBox {
public:
    int Show(const QString &title, const QString &, int flags) override
    {
        shown.push_back(title.mid(1).toInt());
        if (answers.empty())
            return MessageBoxSeam::DefaultAnswer(flags);
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    std::vector<int> shown;
    std::deque<int> answers;
};

// The translator's boxes answered Yes (warnings) without a screen.
class TQuietPrompter : public IProgramPrompter {
public:
    bool ShowMessage(const QString &, const QString &, bool ask) override
    {
        ++shown;
        return ask;
    }
    int shown = 0;
};

QByteArray ReadTextFileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// (SpNo, PrNo) of every row of a day database, in row order.
std::vector<std::pair<int, int>> DayRows(const QString &path)
{
    std::vector<std::pair<int, int>> rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(qPrintable(path), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "select SpNo, PrNo from Data order by RecNo", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                rows.emplace_back(sqlite3_column_int(st, 0), sqlite3_column_int(st, 1));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

bool CopyFile(const QString &from, const QString &to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    return QFile::copy(from, to);
}

// Shipped vocabulary and demo program, numbered messages, emulated units 1..5 and the link as the
// program's controller access object.
struct UnitsRig {
    TempProgramFolder folder;
    TAnsweringBox box;
    TQuietPrompter translator;
    std::unique_ptr<TMsge> messages;
    TMsge *previousMsge = nullptr;
    std::unique_ptr<TSystemData> sd;
    CollectionRig rig;
    TTransferHostValues host;
    TWinComms *previousComms = nullptr;
    std::function<int(QDialog *)> dialog;

    explicit UnitsRig(int level = LEVEL_ALL_OPERATIONS, TRigOptions options = TRigOptions())
        : rig(options.Units({1, 2, 3, 4, 5}).Patient())
    {
        const QString data = QStringLiteral(VAROMEK_SOURCE_DIR "/data/");
        for (const char *name : {"code.din", "opcd.din", "oplnd1.din", "oplnd2.din", "input.din",
                                 "ProgramErrorMessage.din", "ToolTable/TOOL-A.tlst", "ToolTable/M3000.mot",
                                 "Program/TOOL-A/Demo.dpg", "Program/TOOL-A/Demo.dpc", "ProgramCheck.dls"})
            CopyFile(data + QLatin1String(name), folder.File(QLatin1String(name)));
        QFile f(folder.File(QStringLiteral("Message.dls")));
        if (f.open(QIODevice::WriteOnly))
            for (int n = 0; n < 200; ++n)
                f.write(QStringLiteral("\"m%1\",\"text %1\"\n").arg(n).toLatin1());
        f.close();
        messages = std::make_unique<TMsge>(&box);
        previousMsge = Msge;
        Msge = messages.get();
        ProgramPrompterSeam() = &translator;
        sd = std::make_unique<TSystemData>();
        SystemData = sd.get();
        sd->UserLevel_ = level;
        InstallOperationAuthority();
        rig.comms->SetTransferHost(&host);
        previousComms = WinComms;
        WinComms = rig.comms.get();
        ResetEditorSeams();
        TEditorSeams &s = EditorSeams();
        s.unitPicker = nullptr;
        s.popup = [](QMenu *, const QPoint &) {};
        s.exec = [this](QDialog *d) { return dialog ? dialog(d) : 2; };
        s.commentDialog = [](QWidget *, const QString &) { return QString(); };
    }
    ~UnitsRig()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TCProg *>(w) || qobject_cast<TCCollationList *>(w))
                w->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ResetEditorSeams();
        ProgramPrompterSeam() = nullptr;
        WinComms = previousComms;
        SystemData = nullptr;
        Msge = previousMsge;
    }

    // An editor with Demo.dpg, the unit and the program chosen.
    TCProg *Editor(int unit, int program)
    {
        TCProg *e = TCProg::CreateEditor(nullptr, 1);
        e->show();
        QApplication::processEvents();
        EXPECT_TRUE(e->LoadProgramFile(folder.File(QStringLiteral("Program/TOOL-A/Demo.dpg"))));
        e->Sp_->setCurrentIndex(unit);
        e->SetProgramIndex(program - 1);
        return e;
    }
    bool WaitIdle(TCProg *e) { return PumpUntil([e] { return !e->UnitWorkRunning() && !e->WorkRunning(); }); }
    uint16_t Used(int unit, int n) { return rig.emu.Unit(unit).ReadWord('R', 47068 + uint32_t(n - 1)); }
    size_t FramesTo(int unit) { return SentFrames(rig.emu, unit).size(); }
};

// The confirmation answered "Yes" after checking what it shows.
struct ConfirmAnswer {
    QString spindleText, programText;
    bool ticked = false, yesEnabled = false, yesAfterUntick = true;
    int operator()(QDialog *d)
    {
        auto *c = qobject_cast<TCTransmitDialog *>(d);
        if (!c)
            return 2;
        c->show();
        QApplication::processEvents();
        spindleText = c->CheckBox_Spindle_->text();
        programText = c->CheckBox_Program_->text();
        ticked = c->CheckBox_Spindle_->isChecked() && c->CheckBox_Program_->isChecked();
        yesEnabled = c->BitBtn1_->isEnabled();
        c->CheckBox_Program_->click();
        yesAfterUntick = c->BitBtn1_->isEnabled();
        c->CheckBox_Program_->click();
        return c->BitBtn1_->isEnabled() ? 1 : 2;
    }
};
}

TEST(ProgramUnitsWindow, TransmitToOneUnitConfirmsWritesTheCommentFileAndTheHistoryLine)
{
    UnitsRig r;
    TCProg *e = r.Editor(3, 7);
    ConfirmAnswer confirm;
    r.dialog = [&confirm](QDialog *d) { return confirm(d); };
    r.box.shown.clear();
    e->Button(3)->click();
    ASSERT_TRUE(r.WaitIdle(e));
    EXPECT_EQ(confirm.spindleText, QStringLiteral("Spindle number : 03"));
    EXPECT_EQ(confirm.programText, QStringLiteral("Program number : 07"));
    EXPECT_TRUE(confirm.ticked) << "Default transmit check ticks both";
    EXPECT_TRUE(confirm.yesEnabled);
    EXPECT_FALSE(confirm.yesAfterUntick);
    EXPECT_TRUE(r.box.shown.empty()) << "no box after a good transmit";
    EXPECT_EQ(r.Used(3, 7), 1);
    const QByteArray comments = ReadTextFileBytes(r.folder.File(QStringLiteral("Program/03-07.dpc")));
    EXPECT_TRUE(comments.contains("Approach the work at 20 mm/s"));
    EXPECT_EQ(comments.count('\n'), 129) << "header and 128 comment rows";
    ASSERT_EQ(r.host.Logged().size(), 1u);
    EXPECT_EQ(r.host.Logged()[0].Unit, 3);

    // Unchanged rows against the unit: Check says 92.
    r.dialog = [](QDialog *d) {
        auto *dir = qobject_cast<TCProgR *>(d);
        if (!dir)
            return 2;
        dir->show();
        if (!PumpUntil([dir] { return dir->ListView_->topLevelItemCount() >= 3; }))
            return 2;
        for (int i = 0; i < dir->ListView_->topLevelItemCount(); ++i)
            if (dir->ListView_->topLevelItem(i)->text(0) == QLatin1String("07"))
                dir->ListView_->setCurrentItem(dir->ListView_->topLevelItem(i));
        dir->BitBtnClick(2);
        return dir->result();
    };
    r.box.shown.clear();
    e->Button(4)->click();
    ASSERT_TRUE(r.WaitIdle(e));
    EXPECT_EQ(r.box.shown, (std::vector<int> {92}));

    // Step 3's first operand changed in the unit: the list names it with both texts.
    const uint32_t slot = 700 + 6 * 1056;
    auto words = r.rig.emu.Unit(3).ReadWords('R', slot + 2 * 8 + 2, 2);
    r.rig.emu.Unit(3).WriteWords('R', slot + 2 * 8 + 2, {uint16_t(words[0] + 1), words[1]});
    r.box.shown.clear();
    e->Button(4)->click();
    ASSERT_TRUE(r.WaitIdle(e));
    EXPECT_TRUE(r.box.shown.empty());
    ASSERT_TRUE(CCollationList);
    const QStringList lines = CCollationList->Lines();
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    // Both as the editor shows them: the unit's 2,000 became 67,536 hundredths.
    EXPECT_EQ(lines[0], QStringLiteral("\"Step 3 Operand 1\",#20.00,#675.36"));
    QPointer<TCCollationList> first = CCollationList;
    e->Button(4)->click();
    ASSERT_TRUE(r.WaitIdle(e));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull() || first != CCollationList.data()) << "a second Check closes the first list";
}

TEST(ProgramUnitsWindow, TransmitRefusalsAndSelect)
{
    UnitsRig r;
    TCProg *e = r.Editor(3, 7);
    ConfirmAnswer confirm;
    r.dialog = [&confirm](QDialog *d) { return confirm(d); };

    // No program chosen: 25, no confirmation, no frame.
    e->SetProgramIndex(-1);
    r.rig.emu.ClearFrameLog();
    e->Button(3)->click();
    ASSERT_TRUE(r.WaitIdle(e));
    EXPECT_EQ(r.box.shown, (std::vector<int> {25}));
    EXPECT_TRUE(confirm.spindleText.isEmpty());
    EXPECT_EQ(r.FramesTo(3), 0u);

    // Empty tool type: 26.
    e->SetProgramIndex(6);
    e->SetToolTypeName(QString());
    r.box.shown.clear();
    e->Button(3)->click();
    EXPECT_EQ(r.box.shown, (std::vector<int> {26}));
    e->SetToolTypeName(QStringLiteral("TOOL-A"));

    // No tool in the unit: 7, nothing written.
    r.rig.emu.Unit(3).WriteWords('R', 680, {0});
    r.box.shown.clear();
    e->Button(3)->click();
    ASSERT_TRUE(r.WaitIdle(e));
    EXPECT_EQ(r.box.shown, (std::vector<int> {7}));
    EXPECT_EQ(r.Used(3, 7), 0);
    r.rig.emu.Unit(3).WriteWords('R', 680, {1});

    // "Select" with units 2 and 5, unit 5 holding another tool: 38 names it, unit 2 is written.
    r.rig.emu.Unit(5).WithMemory([](unitemu::UnitMemory &m) { m.SetText('R', 218, "TOOL-B", 8); });
    e->UnitFlags_[1] = e->UnitFlags_[4] = 1;
    e->Sp_->setCurrentIndex(0);
    r.box.shown.clear();
    r.host.OnLog = nullptr;
    const size_t before = r.host.Logged().size();
    e->Button(3)->click();
    ASSERT_TRUE(r.WaitIdle(e));
    EXPECT_EQ(r.box.shown, (std::vector<int> {38}));
    EXPECT_EQ(r.Used(2, 7), 1);
    EXPECT_EQ(r.Used(5, 7), 0);
    ASSERT_EQ(r.host.Logged().size(), before + 1);
    EXPECT_EQ(r.host.Logged().back().Unit, 2);
    EXPECT_FALSE(QFileInfo::exists(r.folder.File(QStringLiteral("Program/02-07.dpc"))));
}

TEST(ProgramUnitsWindow, DirectoryReceiveAndDelete)
{
    UnitsRig r;
    // Slots 1, 4 and 31 used; 4 without a date stamp.
    STPROGRAM p {};
    p.Steps[0].Opcode = 0x0101;
    SetProgramToolName(p, QStringLiteral("TOOL-A"));
    ASSERT_EQ(r.rig.comms->TransferProgram(1, 2, 2, &p), 0);
    ASSERT_EQ(r.rig.comms->TransferProgram(1, 4, 1, &p), 0);
    ASSERT_EQ(r.rig.comms->TransferProgram(1, 31, 1, &p), 0);
    r.rig.emu.Unit(1).WriteWords('R', 47000 + 2 * 3, {0, 0});

    TCProg *e = r.Editor(1, 7);
    QStringList listed, dates;
    bool deleteShown = false;
    r.dialog = [&](QDialog *d) {
        auto *dir = qobject_cast<TCProgR *>(d);
        if (!dir)
            return 2;
        dir->show();
        if (!PumpUntil([dir] { return dir->ListView_->topLevelItemCount() == 3; }))
            return 2;
        deleteShown = dir->BitBtn2_->isVisible();
        for (int i = 0; i < 3; ++i) {
            listed << dir->ListView_->topLevelItem(i)->text(0);
            dates << dir->ListView_->topLevelItem(i)->text(2);
        }
        dir->ListView_->setCurrentItem(dir->ListView_->topLevelItem(1));
        dir->BitBtnClick(0);
        return dir->result();
    };
    r.box.answers = {MessageBoxResult::No};   // 155: no comment file
    e->Button(4)->click();
    ASSERT_TRUE(r.WaitIdle(e));
    EXPECT_EQ(listed, (QStringList {QStringLiteral("01"), QStringLiteral("04"), QStringLiteral("31")}));
    EXPECT_FALSE(dates[0].isEmpty());
    EXPECT_TRUE(dates[1].isEmpty()) << "a slot without stamp shows no date";
    EXPECT_TRUE(deleteShown);
    EXPECT_EQ(r.box.shown, (std::vector<int> {155}));
    EXPECT_EQ(e->windowTitle(), QStringLiteral("ReceivePrg04"));
    EXPECT_EQ(e->Pr_->currentText(), QStringLiteral("04"));
    EXPECT_EQ(e->ToolTypeName(), QStringLiteral("TOOL-A"));
    EXPECT_FALSE(e->Rows().Modified());
    for (int row = 1; row <= 128; ++row)
        ASSERT_TRUE(e->Rows().Cell(row, Comment).isEmpty()) << row;

    // Delete every listed slot: question 5 then 8 and a fresh list each time; the last leaves it empty.
    int remaining = -1;
    r.dialog = [&](QDialog *d) {
        auto *dir = qobject_cast<TCProgR *>(d);
        if (!dir)
            return 2;
        dir->show();
        if (!PumpUntil([dir] { return dir->ListView_->topLevelItemCount() == 3; }))
            return 2;
        for (int k = 3; k > 0; --k) {
            dir->ListView_->setCurrentItem(dir->ListView_->topLevelItem(0));
            dir->BitBtnClick(1);
            if (!PumpUntil([dir, k] { return !dir->WorkRunning() && dir->ListView_->topLevelItemCount() == k - 1; }))
                break;
        }
        remaining = dir->ListView_->topLevelItemCount();
        return 2;
    };
    r.box.shown.clear();
    e->Button(4)->click();
    ASSERT_TRUE(r.WaitIdle(e));
    EXPECT_EQ(remaining, 0);
    EXPECT_EQ(r.box.shown, (std::vector<int> {5, 8, 5, 8, 5, 8}));
    EXPECT_EQ(r.Used(1, 31), 0);
}

TEST(ProgramUnitsWindow, UnitChangingControlsUnderBothLevels)
{
    for (int level : {LEVEL_MONITOR_ONLY, LEVEL_ALL_OPERATIONS}) {
        UnitsRig r(level);
        TCProg *e = r.Editor(1, 1);
        EXPECT_EQ(e->Button(3)->isVisible(), level == LEVEL_ALL_OPERATIONS) << level;
        bool deleteShown = true;
        r.dialog = [&](QDialog *d) {
            auto *dir = qobject_cast<TCProgR *>(d);
            if (!dir)
                return 2;
            dir->show();
            QApplication::processEvents();
            deleteShown = dir->BitBtn2_->isVisible();
            PumpUntil([dir] { return !dir->WorkRunning(); });
            return 2;
        };
        e->Button(4)->click();
        ASSERT_TRUE(r.WaitIdle(e));
        EXPECT_EQ(deleteShown, level == LEVEL_ALL_OPERATIONS) << level;
    }
}

TEST(ProgramUnitsWindow, StepMonitorFollowsTheUnitAndTraceStepsThroughTheRecording)
{
    UnitsRig r;
    TCProg *e = r.Editor(2, 5);
    e->Timer_->setInterval(1);
    auto position = [&r](int program, int cycle, int step) {
        r.rig.emu.Unit(2).WriteWords('D', 8598, {uint16_t(program << 8 | step), uint16_t(cycle)});
    };
    position(5, 0, 0);
    e->SpeedButton(0)->click();
    ASSERT_TRUE(e->SpeedButton(0)->isChecked());
    EXPECT_FALSE(e->SpeedButton(1)->isEnabled());
    EXPECT_FALSE(e->Button(3)->isEnabled()) << "editing controls are off while monitoring";
    // The position words are cleared first; the polls follow.
    ASSERT_TRUE(PumpUntil([e] { return e->Timer_->isActive() || e->PollRunning(); }));
    for (int step : {1, 2, 3}) {
        position(5, 1, step);

        ASSERT_TRUE(PumpUntil([e, step] { return e->ExecutingStep() == step; })) << step;
    }
    position(5, 0, 4);
    ASSERT_TRUE(PumpUntil([e] { return e->ExecutingStep() == 4; }));
    // Held steps are recorded once per poll: the distinct steps in order, the closing one last.
    const std::vector<uint8_t> rec = e->Traces().recording;
    ASSERT_FALSE(rec.empty());
    EXPECT_EQ(rec.back(), 4);
    std::vector<uint8_t> distinct;
    for (uint8_t s : rec)
        if (distinct.empty() || distinct.back() != s)
            distinct.push_back(s);
    EXPECT_EQ(distinct, (std::vector<uint8_t> {1, 2, 3, 4}));
    const size_t closed = rec.size();

    // Another program: 140 and "Step" comes up.
    r.box.shown.clear();
    position(6, 1, 2);
    ASSERT_TRUE(PumpUntil([e] { return !e->SpeedButton(0)->isChecked(); }));
    EXPECT_EQ(r.box.shown, (std::vector<int> {140}));
    EXPECT_EQ(e->ExecutingStep(), 0);
    EXPECT_TRUE(e->Button(3)->isEnabled());
    ASSERT_TRUE(PumpUntil([e] { return !e->WorkRunning(); }));

    // Trace: "Sample" shows the recording's length, "Pointer" 1, ">|" marks the last step.
    e->SpeedButton(1)->click();
    ASSERT_TRUE(CProgT);
    EXPECT_EQ(CProgT->Panels_[0]->text(), QStringLiteral("Sample"));
    EXPECT_EQ(CProgT->Panels_[1]->text(), QString::number(closed));
    EXPECT_EQ(CProgT->Panels_[2]->text(), QStringLiteral("Pointer"));
    EXPECT_EQ(CProgT->Panels_[3]->text(), QStringLiteral("1"));
    CProgT->Button_[3]->click();
    EXPECT_EQ(e->ExecutingStep(), 4);
    EXPECT_EQ(CProgT->Panels_[3]->text(), QString::number(closed));

    // Save, then a .dtc of program 5 into an editor of program 6: 154, "File" stays unticked.
    QString saved = r.folder.File(QStringLiteral("Program/run.dtc"));
    TraceFileDialog() = [&saved](QWidget *, bool, int, const QString &) { return saved; };
    CProgT->Button_[5]->click();
    EXPECT_TRUE(ReadTextFileBytes(saved).startsWith("<Program_Trace_Data>\r\nSpindle,2\r\nProgram,5\r\n"));
    e->SetProgramIndex(5);
    r.box.shown.clear();
    CProgT->Button_[4]->click();
    EXPECT_EQ(r.box.shown, (std::vector<int> {154}));
    EXPECT_FALSE(CProgT->CheckBox_File_->isChecked());
    e->SetProgramIndex(4);
    CProgT->Button_[4]->click();
    EXPECT_TRUE(CProgT->CheckBox_File_->isChecked());
    EXPECT_EQ(e->Traces().shown, e->Traces().fileTrace);
    TraceFileDialog() = nullptr;

    // The system close button releases the editor's button and gives editing back.
    QPointer<TCProgT> window = CProgT.data();
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(e->SpeedButton(1)->isChecked());
    EXPECT_TRUE(e->SpeedButton(0)->isEnabled());
    EXPECT_TRUE(e->Button(3)->isEnabled());
    EXPECT_EQ(e->ExecutingStep(), 0);
}

TEST(ProgramUnitsWindow, TagTraceShowsTheUnitsTagsAndSays140ForAnotherProgram)
{
    UnitsRig r;
    TCProg *e = r.Editor(2, 5);
    // Tag trace "3, 8, 12", first character of a pair high; D000010 (the version of an 80-word
    // unit) is no program.
    r.rig.emu.Unit(2).WriteWords('D', 10, {102});
    r.rig.emu.Unit(2).WriteWords('D', 9000, {uint16_t(3 << 8 | 8), uint16_t(12 << 8), 0});
    // An 80-word unit: the program is that of its last run, the high byte of D008598.
    r.rig.emu.Unit(2).WriteWords('D', 8598, {5 << 8 | 12});
    e->SpeedButton(2)->click();
    ASSERT_TRUE(PumpUntil([] { return !CProgT.isNull(); }));
    EXPECT_TRUE(r.box.shown.empty());
    EXPECT_EQ(e->Traces().shown, (std::vector<uint8_t> {3, 8, 12}));
    EXPECT_EQ(CProgT->windowTitle(), QStringLiteral("TAG Trace"));
    CProgT->Button_[2]->click();
    EXPECT_EQ(e->ExecutingStep(), 8);
    e->SpeedButton(2)->click();
    EXPECT_TRUE(CProgT.isNull());
    EXPECT_EQ(e->ExecutingStep(), 0);

    r.rig.emu.Unit(2).WriteWords('D', 8598, {6 << 8 | 1});
    e->SpeedButton(2)->click();
    ASSERT_TRUE(PumpUntil([] { return !CProgT.isNull(); }));
    EXPECT_EQ(r.box.shown, (std::vector<int> {140}));
    EXPECT_EQ(e->Traces().shown, (std::vector<uint8_t> {3, 8, 12})) << "shown all the same";
    e->SpeedButton(2)->click();

    // An empty trace: the move buttons say 153.
    e->Traces().recording.clear();
    e->SpeedButton(1)->click();
    r.box.shown.clear();
    CProgT->Button_[2]->click();
    EXPECT_EQ(r.box.shown, (std::vector<int> {153}));
    e->SpeedButton(1)->click();
}

// A backup image with slots 3 and 9 used: names in the unit's byte order, a valid stamp on 3 and
// none that makes a date on 9. Receive and Delete are hidden, the third button reads "OK", and a
// double click returns the slot like it.
TEST(ProgramUnitsWindow, BackupViewListsTheImagesSlots)
{
    UnitsRig r;
    auto image = std::make_unique<STBACKUPIMAGE>();
    auto name = [&image](int n, const char *text) {
        uint16_t *w = image->Words + 700 + 1056 * (n - 1) + 1024;
        const int length = int(std::strlen(text));
        for (int i = 0; i < length && i < 16; i += 2)
            w[i / 2] = uint16_t(uint8_t(text[i]) << 8 | (i + 1 < length ? uint8_t(text[i + 1]) : 0));
    };
    name(3, "TOOL-A");
    name(9, "PRESS-9");
    image->Words[47068 + 2] = 1;
    image->Words[47068 + 8] = 1;
    // 2026-03-14 09:26:53: year 26, month 3, day 14, hour 9, minute 26, second 53.
    const uint32_t stamp = 26u | 3u << 6 | 14u << 10 | 9u << 15 | 26u << 20 | 53u << 26;
    image->Words[47000 + 4] = uint16_t(stamp & 0xFFFF);
    image->Words[47000 + 5] = uint16_t(stamp >> 16);
    image->Words[47000 + 16] = 0x3F;   // month 0: no date

    int chosen = 0;
    TCProgR *dir = TCProgR::CreateBackupView(*image, nullptr, &chosen);
    dir->show();
    QApplication::processEvents();
    ASSERT_EQ(dir->ListView_->topLevelItemCount(), 2);
    EXPECT_EQ(dir->ListView_->topLevelItem(0)->text(0), QStringLiteral("03"));
    EXPECT_EQ(dir->ListView_->topLevelItem(0)->text(1), QStringLiteral("TOOL-A"));
    EXPECT_TRUE(dir->ListView_->topLevelItem(0)->text(2).endsWith(QStringLiteral(" 09:26")))
        << dir->ListView_->topLevelItem(0)->text(2).toStdString();
    EXPECT_TRUE(dir->ListView_->topLevelItem(0)->text(2).contains(QStringLiteral("14")));
    EXPECT_EQ(dir->ListView_->topLevelItem(1)->text(1), QStringLiteral("PRESS-9"));
    EXPECT_TRUE(dir->ListView_->topLevelItem(1)->text(2).isEmpty());
    EXPECT_FALSE(dir->BitBtn1_->isVisible());
    EXPECT_FALSE(dir->BitBtn2_->isVisible());
    EXPECT_EQ(dir->BitBtn3_->text(), QStringLiteral("OK"));
    QTreeWidgetItem *second = dir->ListView_->topLevelItem(1);
    dir->ListView_->setCurrentItem(second);
    emit dir->ListView_->itemDoubleClicked(second, 0);
    EXPECT_EQ(chosen, 9);
    EXPECT_EQ(dir->result(), 1);
    delete dir;
}

// Demo.dpg transmitted to unit 3 as program 5 and started while the line collects: "Step" marks
// and records the steps the unit walks (1..12, the closing step last), the run's pressing reaches
// the day database with program 5, TAG Trace pages through its tagged steps (4 and 8) without 140
// on the 80-word unit and with 140 once another program ran, and Check agrees.
TEST(ProgramUnitsWindow, EndToEndTransmitRunFollowAndCheck)
{
    // Collection on: the line's receive thread polls units 1..5 beside the editor's polls. The
    // line and the thread's pacing run on the real clock; the units' clock moves only when the
    // test says.
    UnitsRig r(LEVEL_ALL_OPERATIONS, TRigOptions().LineClock(SystemClock()));
    TCollectionSetup collect = r.rig.Setup();
    collect.Clock = &SystemClock();
    collect.Settings.SpindleWaitingInterval = 5;
    for (int u = 1; u <= 5; ++u)
        r.rig.receive.Records[u - 1].WaveReceive = 0;
    TReceiveThread receiving(collect, 0, nullptr, true);
    ASSERT_TRUE(receiving.Start(true));
    TCProg *e = r.Editor(3, 5);
    ConfirmAnswer confirm;
    r.dialog = [&confirm](QDialog *d) { return confirm(d); };
    e->Button(3)->click();
    ASSERT_TRUE(r.WaitIdle(e));
    ASSERT_EQ(r.Used(3, 5), 1);

    unitemu::EmulatedUnit &u = r.rig.emu.Unit(3);
    u.SetState(unitemu::EmulatedUnit::State::Standby);
    const uint64_t pressings = u.Stats().pressings;
    e->Timer_->setInterval(1);
    e->SpeedButton(0)->click();
    ASSERT_TRUE(PumpUntil([e] { return e->Timer_->isActive() || e->PollRunning(); }));
    int detail = 0;
    ASSERT_EQ(r.rig.comms->StartProgram(3, 5, &detail), START_STARTED);
    std::vector<int> marked;
    // The unit's clock moves one step time after each poll the editor made.
    for (int i = 0; i < 60 && u.Stats().pressings == pressings; ++i) {
        ASSERT_TRUE(PumpUntil([e] { return e->PollRunning(); }));
        ASSERT_TRUE(PumpUntil([e] { return !e->PollRunning(); }));
        if (e->ExecutingStep() != 0 && (marked.empty() || marked.back() != e->ExecutingStep()))
            marked.push_back(e->ExecutingStep());
        // A poll that began before the start saw no step yet: the unit's clock waits for one that did.
        if (e->ExecutingStep() == 0 && marked.empty())
            continue;
        r.rig.clock.Advance(20);
        r.rig.emu.Tick();
    }
    // One more poll sees the cycle byte at 0 and closes the recording.
    ASSERT_TRUE(PumpUntil([e] { return e->PollRunning(); }));
    ASSERT_TRUE(PumpUntil([e] { return !e->PollRunning(); }));
    e->SpeedButton(0)->click();
    const std::vector<int> walk {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(marked, walk);
    std::vector<int> recorded;
    for (uint8_t s : e->Traces().recording)
        if (recorded.empty() || recorded.back() != s)
            recorded.push_back(s);
    EXPECT_EQ(recorded, walk);
    EXPECT_EQ(e->Traces().recording.back(), 12);
    EXPECT_EQ(u.Stats().pressings, pressings + 1);

    // The collected pressing, stored as the program stores it, is unit 3's with program 5.
    ASSERT_TRUE(PumpUntil([&r] { return r.rig.ring->PendingCount() > 0; }));
    receiving.Stop();
    auto wave = std::make_unique<VMKWAVE>();
    STZONEPAIR zone;
    TDBModule db;
    const QString day = r.folder.File(QStringLiteral("Data/day-SP.db"));
    QDir().mkpath(QFileInfo(day).absolutePath());
    while (r.rig.ring->Take(*wave, zone))
        EXPECT_NE(db.StoreCollected(day, *wave), TStoreOutcome::Failed);
    EXPECT_EQ(DayRows(day), (std::vector<std::pair<int, int>> {{3, 5}}));

    r.box.shown.clear();
    e->SpeedButton(2)->click();
    ASSERT_TRUE(PumpUntil([] { return !CProgT.isNull(); }));
    EXPECT_TRUE(r.box.shown.empty()) << "no 140 on the 80-word unit for its own program";
    EXPECT_EQ(e->Traces().shown, (std::vector<uint8_t> {4, 8}));
    CProgT->Button_[3]->click();
    EXPECT_EQ(e->ExecutingStep(), 8);
    e->SpeedButton(2)->click();

    // Program 1 runs (the fixed walk): the tag trace is now another program's.
    r.rig.clock.Advance(1000);
    r.rig.emu.Tick();
    ASSERT_EQ(r.rig.comms->StartProgram(3, 1, &detail), START_STARTED);
    r.rig.clock.Advance(1000);
    r.rig.emu.Tick();
    e->SpeedButton(2)->click();
    ASSERT_TRUE(PumpUntil([] { return !CProgT.isNull(); }));
    EXPECT_EQ(r.box.shown, (std::vector<int> {140}));
    e->SpeedButton(2)->click();

    r.box.shown.clear();
    r.dialog = [](QDialog *d) {
        auto *dir = qobject_cast<TCProgR *>(d);
        if (!dir)
            return 2;
        dir->show();
        if (!PumpUntil([dir] { return dir->ListView_->topLevelItemCount() >= 3; }))
            return 2;
        for (int i = 0; i < dir->ListView_->topLevelItemCount(); ++i)
            if (dir->ListView_->topLevelItem(i)->text(0) == QLatin1String("05"))
                dir->ListView_->setCurrentItem(dir->ListView_->topLevelItem(i));
        dir->BitBtnClick(2);
        return dir->result();
    };
    e->Button(4)->click();
    ASSERT_TRUE(r.WaitIdle(e));
    EXPECT_EQ(r.box.shown, (std::vector<int> {92}));
}
