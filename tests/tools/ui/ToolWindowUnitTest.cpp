// The tool window against emulated units (in-process, on a loopback network of its own): the
// transmission's take-over commands, a changed tool type and a changed stroke, a batch with an
// offline unit, a batch without units, receive, and the check against the unit.
#include "ToolWindowRig.h"
#include "TransferRig.h"
#include "VMKMasterAWait.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstddef>

namespace {
std::vector<uint16_t> CommandsWritten(const unitemu::UnitEmulator &emu)
{
    std::vector<uint16_t> out;
    for (const TSentFrame &f : SentFrames(emu))
        if (f.text == "W C000324 1")
            out.push_back(f.words[0]);
    return out;
}

class ToolWindowUnits : public ToolWindowRig {
protected:
    void Start(const std::vector<int> &units)
    {
        rig_ = std::make_unique<CollectionRig>(TRigOptions().Patient().Units(units));
        ASSERT_TRUE(rig_->started);
        WinComms = rig_->comms.get();
    }
    void TearDown() override
    {
        ToolWindowRig::TearDown();
        WinComms = nullptr;
        rig_.reset();
    }
    // The window with a unit chosen and the unit's own record received into it.
    TCTool *Received(int unit)
    {
        TCTool *w = Open(STTOOLDATA{});
        w->Sp_->setCurrentIndex(unit);
        w->BitBtnClick(3);
        EXPECT_TRUE(JobDone(w));
        return w;
    }
    // The window's record made sendable: an origin mode of the list and a target that allows it.
    static void Sendable(TCTool *w)
    {
        STTOOLDATA t = w->Record();
        t.target = 1;
        t.Origin_mode = 2;
        // Encoder_Pulse is sent as the product of these two: the unit's 10,000 again.
        t.enc_base_reso = 2500;
        t.enc_magnify = 4;
        SetToolName(t.Motor_type_name, QStringLiteral("MOTOR-9"));
        w->SetRecord(t);
        w->SyncScreen(t, 0);
    }
    void Transmit(TCTool *w)
    {
        boxes_.shown.clear();
        rig_->emu.ClearFrameLog();
        w->BitBtnClick(2);
        ASSERT_TRUE(JobDone(w));
    }
    std::unique_ptr<CollectionRig> rig_;
};
}

TEST_F(ToolWindowUnits, TransmitRunsTheTakeOverOrFlagsAnotherTypeAndTellsAChangedStroke)
{
    Start({3});
    TCTool *w = Received(3);
    EXPECT_EQ(boxes_.Numbers(), std::vector<int>{8});
    EXPECT_EQ(w->Tty_->text(), QStringLiteral("TOOL-A"));
    EXPECT_EQ(w->Lea_->text(), QStringLiteral("5.00"));
    Sendable(w);
    auto &unit = rig_->emu.Unit(3);

    // The same type, nothing of note changed: 91, then 3 and 12, then 8.
    Transmit(w);
    EXPECT_EQ(boxes_.Numbers(), (std::vector<int>{91, 8}));
    EXPECT_EQ(CommandsWritten(rig_->emu), (std::vector<uint16_t>{3, 12}));
    EXPECT_EQ(unit.Stats().toolTakeOvers, 1u);
    EXPECT_EQ(unit.Stats().toolTypeChanges, 0u);
    EXPECT_EQ(HistoryLines().size(), 1);
    EXPECT_TRUE(HistoryLines().value(0).contains(QStringLiteral("03")));

    // A changed stroke of the same type: 139 after 8.
    w->Str_->setText(QStringLiteral("80.00"));
    Transmit(w);
    EXPECT_EQ(boxes_.Numbers(), (std::vector<int>{91, 8, 139}));
    EXPECT_EQ(unit.ReadLong('R', 208), 8000);

    // Another type: C001400 written, no take-over, 8 then 138.
    STTOOLDATA t = w->Record();
    SetToolName(t.Tool_type_name, QStringLiteral("TOOL-B"));
    w->SetRecord(t);
    w->SyncScreen(t, 0);
    Transmit(w);
    EXPECT_EQ(boxes_.Numbers(), (std::vector<int>{91, 8, 138}));
    EXPECT_TRUE(CommandsWritten(rig_->emu).empty());
    EXPECT_EQ(unit.Stats().toolTypeChanges, 1u);
    EXPECT_EQ(SentFrames(rig_->emu).back().text, "W C001400 1");
    EXPECT_EQ(HistoryLines().size(), 3);
    EXPECT_EQ(unit.ReadWord('R', 680), 1);
}

TEST_F(ToolWindowUnits, BatchReportsPerUnitAndCountsTheOfflineOne)
{
    Start({2, 5});
    TCTool *w = Received(2);
    Sendable(w);
    STTOOLDATA t = w->Record();
    SetToolName(t.Tool_type_name, QStringLiteral("TOOL-B"));
    w->SetRecord(t);
    w->SyncScreen(t, 0);
    rig_->emu.Unit(5).EditFaults([](unitemu::UnitFaults &f) { f.offline = true; });
    w->Sp_->setCurrentIndex(0);
    w->Flags()[1] = 1;
    w->Flags()[4] = 1;
    Transmit(w);
    // Question 2, 138 for unit 2 (another type), nothing for 5 but the failure count: 83.
    ASSERT_EQ(boxes_.Numbers(), (std::vector<int>{2, 138, 83}));
    EXPECT_TRUE(boxes_.shown[1].text.contains(QStringLiteral("text 138 2")));
    const QStringList history = HistoryLines();
    ASSERT_EQ(history.size(), 2) << "a line for every selected unit, sent or not";
    EXPECT_TRUE(history[0].contains(QStringLiteral("02")));
    EXPECT_TRUE(history[1].contains(QStringLiteral("05")));
    EXPECT_EQ(rig_->emu.Unit(2).Stats().toolTypeChanges, 1u);

    // No unit picked: the wait dialog, and nothing sent, logged or reported.
    std::fill(std::begin(w->Flags()), std::end(w->Flags()), 0);
    Transmit(w);
    EXPECT_EQ(boxes_.Numbers(), std::vector<int>{2});
    EXPECT_TRUE(SentFrames(rig_->emu).empty());
    EXPECT_EQ(HistoryLines().size(), 2);
}

// The demo unit's own record, received and edited, goes back as it is: every item Transmit needs
// comes with it, the motor type included.
TEST_F(ToolWindowUnits, ARecordReceivedFromTheDemoUnitGoesBackAfterAnEdit)
{
    Start({2});
    TCTool *w = Received(2);
    EXPECT_EQ(w->Mty_->text(), QStringLiteral("M3000"));
    w->Acm_->setText(QStringLiteral("450"));
    // The demo tool returns to origin sensor-less only.
    w->Gmo_->setCurrentIndex(w->Gmo_->findData(3));
    Transmit(w);
    // Sent, and the changed acceleration time is told (139).
    EXPECT_EQ(boxes_.Numbers(), (std::vector<int>{91, 8, 139}));
    EXPECT_EQ(rig_->emu.Unit(2).ReadWord('R', 200 + offsetof(STTOOLDATA, acc_time) / 2), 450);
}

TEST_F(ToolWindowUnits, CheckAgreesOrListsTheItemThatDiffers)
{
    Start({4});
    TCTool *w = Received(4);
    Sendable(w);
    Transmit(w);
    ASSERT_EQ(boxes_.Numbers(), (std::vector<int>{91, 8}));

    boxes_.shown.clear();
    w->BitBtnClick(5);
    ASSERT_TRUE(JobDone(w));
    EXPECT_EQ(boxes_.Numbers(), std::vector<int>{92});
    EXPECT_TRUE(w->Differences().isEmpty()) << w->Differences().join(QLatin1Char('\n')).toStdString();

    rig_->emu.Unit(4).WriteWords('R', 208, {0, 12345});    // Maxmum_stroke 123.45
    boxes_.shown.clear();
    w->BitBtnClick(5);
    ASSERT_TRUE(JobDone(w));
    EXPECT_TRUE(boxes_.shown.empty());
    ASSERT_EQ(w->Differences().size(), 1);
    EXPECT_TRUE(w->Differences()[0].startsWith(QStringLiteral("\"Maxmum stroke\",")));
    EXPECT_TRUE(w->Differences()[0].endsWith(QStringLiteral(",123.45")));
    ASSERT_TRUE(CCollationList);

    // A program folder given relative to the working folder finds ToolCheck.dls all the same:
    // the difference is listed again.
    delete CCollationList.data();
    ProgramFolder::SetPath(QDir::current().relativeFilePath(folder_.Path()));
    boxes_.shown.clear();
    w->BitBtnClick(5);
    ASSERT_TRUE(JobDone(w));
    ProgramFolder::SetPath(folder_.Path());
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(w->Differences().size(), 1);

    // "Select": Check and Proofread ask for one unit and send nothing.
    w->Sp_->setCurrentIndex(0);
    rig_->emu.ClearFrameLog();
    for (int tag : {5, 8}) {
        boxes_.shown.clear();
        w->BitBtnClick(tag);
        ASSERT_EQ(boxes_.shown.size(), 1u);
        EXPECT_EQ(boxes_.shown[0].number, -1);
        EXPECT_EQ(w->RunningJob(), nullptr);
    }
    EXPECT_TRUE(SentFrames(rig_->emu).empty());
}

TEST_F(ToolWindowUnits, ReceiveFailureLeavesTheRecordAndProofreadOpensByKind)
{
    Start({1});
    TCTool *w = Received(1);
    const STTOOLDATA before = w->Record();
    rig_->emu.Unit(1).WriteWords('R', 680, {0});
    boxes_.shown.clear();
    w->BitBtnClick(3);
    ASSERT_TRUE(JobDone(w));
    EXPECT_EQ(boxes_.Numbers(), std::vector<int>{7});
    EXPECT_EQ(std::memcmp(&before, &w->Record(), sizeof before), 0);

    std::vector<int> opened;
    ToolWindowSeams::ProofreadFactory() = [&](int kind, int unit, QWidget *, int tag) -> QWidget * {
        opened = {kind, unit, tag};
        return nullptr;
    };
    STTOOLDATA t = w->Record();
    t.TDKind = 5;
    w->SetRecord(t);
    w->BitBtnClick(8);
    ASSERT_TRUE(JobDone(w));
    EXPECT_EQ(opened, (std::vector<int>{5, 1, 0}));

    // A unit that runs or returns to its origin: 145, nothing opens.
    for (auto state : {unitemu::EmulatedUnit::State::Running, unitemu::EmulatedUnit::State::Origin}) {
        rig_->emu.Unit(1).SetState(state);
        opened.clear();
        boxes_.shown.clear();
        w->BitBtnClick(8);
        ASSERT_TRUE(JobDone(w));
        EXPECT_EQ(boxes_.Numbers(), std::vector<int>{145});
        EXPECT_TRUE(opened.empty());
    }
    rig_->emu.Unit(1).SetState(unitemu::EmulatedUnit::State::Standby);
    // A kind above 6 opens nothing.
    t.TDKind = 7;
    w->SetRecord(t);
    w->BitBtnClick(8);
    ASSERT_TRUE(JobDone(w));
    EXPECT_TRUE(opened.empty());

    SetToolName(t.Tool_type_name, QString());
    w->SetRecord(t);
    w->SyncScreen(t, 0);
    boxes_.shown.clear();
    w->BitBtnClick(8);
    EXPECT_EQ(boxes_.Numbers(), std::vector<int>{26});
}

TEST_F(ToolWindowUnits, BatchCancelFinishesTheUnitInProgressAndStops)
{
    Start({1, 2, 3, 4});
    TCTool *w = Received(1);
    Sendable(w);
    w->Sp_->setCurrentIndex(0);
    for (int u = 0; u < 4; ++u)
        w->Flags()[u] = 1;
    // Unit 2 answers slowly: it is the one in progress when Cancel is pressed.
    rig_->emu.Unit(2).EditFaults([](unitemu::UnitFaults &f) { f.delayMs = 250; });
    boxes_.shown.clear();
    rig_->emu.ClearFrameLog();
    w->BitBtnClick(2);
    ASSERT_TRUE(AWait);
    // Cancel once unit 2 has had its first request.
    ASSERT_TRUE(Wait([&] { return !SentFrames(rig_->emu, 2).empty(); }));
    AWait->BitBtnClick();
    ASSERT_TRUE(JobDone(w));
    EXPECT_EQ(boxes_.Numbers(), (std::vector<int>{2, 14}));
    EXPECT_EQ(rig_->emu.Unit(2).Stats().toolFollowUps, 1u) << "the unit in progress is finished";
    EXPECT_EQ(rig_->emu.Unit(3).Stats().toolTakeOvers, 0u);
    EXPECT_EQ(rig_->emu.Unit(4).Stats().toolTakeOvers, 0u);
    EXPECT_EQ(HistoryLines().size(), 2);
}

TEST_F(ToolWindowUnits, ChangingTheOriginModeOnlyTellsItGoesWithTheNextTransmission)
{
    Start({1});
    TCTool *w = Received(1);
    boxes_.shown.clear();
    rig_->emu.ClearFrameLog();
    w->Gmo_->setCurrentIndex(2);
    emit w->Gmo_->activated(2);
    EXPECT_EQ(boxes_.Numbers(), std::vector<int>{160});
    EXPECT_TRUE(SentFrames(rig_->emu).empty()) << "nothing goes to the unit before Transmit";
    STTOOLDATA t;
    w->SyncScreen(t, 1);
    EXPECT_EQ(t.Origin_mode, 3);
}
