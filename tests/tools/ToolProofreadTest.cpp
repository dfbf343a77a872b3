// What the proofreading windows decide without a screen: the fields both ways, the monitor
// texts, the proofread files, and Receive, Transmit and the relay hand-over against a unit.
#include "CollectionRig.h"
#include "TempFolder.h"
#include "ToolProofread.h"
#include "ToolTestSupport.h"
#include "TransferRig.h"

#include <gtest/gtest.h>

#include <cstring>

using unitemu::UnitFaults;

TEST(ToolProofFields, VoltagesDatesAndScaledValues)
{
    // 2.5 V is the full count of 4095. Half of it is 2047.5, which rounds up to 2048, and 2048
    // shown with three decimals is 1.250 again.
    EXPECT_EQ(VoltsToCount(2.5), 4095);
    EXPECT_EQ(VoltsToCount(1.25), 2048);
    EXPECT_EQ(QString::number(CountToVolts(4095), 'f', 3), QStringLiteral("2.500"));
    EXPECT_EQ(QString::number(CountToVolts(2048), 'f', 3), QStringLiteral("1.250"));
    struct Scaled {
        double v;
        int k;
        int32_t expected;
    };
    // Scaling cuts what is left of the fraction but allows for binary error: 1.15 * 100 comes out
    // just below 115 and must still give 115, while 99.95 * 10 = 999.5 gives 999 and not 1000.
    for (const Scaled &c : {Scaled{1.15, 100, 115}, Scaled{2.5, 100, 250}, Scaled{99.95, 10, 999},
                            Scaled{-1.15, 100, -115}, Scaled{0.29, 100, 29}})
        EXPECT_EQ(ScaledValue(c.v, c.k), c.expected) << c.v;
    // Two-digit years count from 2000, so 99 is 2099.
    EXPECT_EQ(ProofreadDateOf("991231"), QDate(2099, 12, 31));
    EXPECT_EQ(ProofreadDateOf(""), QDate(2000, 1, 1));
    // Each part falls back by itself: the year is kept, and the unreadable month and day become 1.
    EXPECT_EQ(ProofreadDateOf("26xx"), QDate(2026, 1, 1));
    EXPECT_EQ(ProofreadDateText(QDate(2026, 12, 17)), QStringLiteral("261217"));
}

TEST(ToolProofFields, McuRecordRoundTripAndTheFieldsThatStopAnAction)
{
    STTOOLMCUDATA r{};
    std::strcpy(r.ToolID, "T00009");
    // Filled with blanks to 16 characters, as the tool returns it; the field shows it without
    // them.
    std::strcpy(r.ToolType, "TOOL-A          ");
    r.FullScale = 20050;
    r.FullScaleVoltage = 4095;
    r.CalVoltage = 2048;
    std::strcpy(r.ProofreadDate, "991231");
    r.Efficiency = 9500;
    r.OperationCount = 77;
    r.RunningDistance = 12.345f;
    std::strcpy(r.CoefficientA, "0.001234");
    std::strcpy(r.CoefficientB, "-0.5000");
    std::strcpy(r.CoefficientC, "0");
    r.OverrideRate = 1005;
    r.LoadOffset = -150;
    r.ZeroAllowance = 7;
    r.CalAllowance = 9;
    TToolMcuFields f;
    McuRecordToFields(r, f, QStringLiteral("%1.2f"));
    EXPECT_EQ(f.Tty, QStringLiteral("TOOL-A"));
    EXPECT_EQ(f.Fsc, QStringLiteral("200.50"));
    EXPECT_EQ(f.Adf, QStringLiteral("2.500"));
    EXPECT_EQ(f.Cal, QStringLiteral("1.250"));
    EXPECT_EQ(f.Dat, QDate(2099, 12, 31));
    EXPECT_EQ(f.Tco, QStringLiteral("95.00"));
    EXPECT_EQ(f.Tmd, QStringLiteral("12.345"));
    // The override rate is kept in tenths, 1005 for 100.5, while the efficiency and the load
    // offset are in hundredths.
    EXPECT_EQ(f.Gain, QStringLiteral("100.5"));
    EXPECT_EQ(f.Offset, QStringLiteral("-1.50"));
    // Left unset on purpose: the memcmp below covers the whole record, so the conversion has to
    // fill the unused bytes behind the texts too.
    STTOOLMCUDATA back;
    ASSERT_TRUE(McuFieldsToRecord(f, back, true, nullptr));
    EXPECT_STREQ(back.ToolType, "TOOL-A");
    // The trimmed tool type is the one accepted difference, so it is replaced before the
    // comparison.
    std::memcpy(back.ToolType, r.ToolType, sizeof r.ToolType);
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);

    struct Bad {
        // A pointer to member lets one loop spoil a different field in each case.
        QString TToolMcuFields::*field;
        const char *text;
        const char *name;
        // Coefficients stop the action only when this is set; the numeric fields stop it either
        // way.
        bool checkCoefficients;
    };
    const Bad bad[] = {
        {&TToolMcuFields::Fsc, "", "Fsc", false},          {&TToolMcuFields::Adf, "x", "Adf", false},
        {&TToolMcuFields::Offset, "1,5", "Offset", false}, {&TToolMcuFields::Lcb, "0.123456", "Lcb", true},
        {&TToolMcuFields::Lcc, "-12345", "Lcc", true},
    };
    for (const Bad &b : bad) {
        // Each case starts from the good fields, so the name reported can only be that of the one
        // spoilt.
        TToolMcuFields g = f;
        g.*b.field = QLatin1String(b.text);
        QString name;
        EXPECT_FALSE(McuFieldsToRecord(g, back, b.checkCoefficients, &name)) << b.name;
        EXPECT_EQ(name, QLatin1String(b.name));
    }
    TToolMcuFields g = f;
    g.Lca = QStringLiteral("0.123456");   // kept as text when nothing goes to the tool (Save)
    EXPECT_TRUE(McuFieldsToRecord(g, back, false, nullptr));
    // An unreadable operation count does not stop the action; it becomes 0.
    g.Ton = QStringLiteral("many");
    ASSERT_TRUE(McuFieldsToRecord(g, back, false, nullptr));
    EXPECT_EQ(back.OperationCount, 0);
}

TEST(ToolProofFields, MonitorTexts)
{
    struct Case {
        int count;
        TMcuMonitorInput in;
        const char *mo2, *mo3;
    };
    auto input = [](const char *adf, const char *tco, bool offsetOn, const char *offset) {
        TMcuMonitorInput i;
        i.Adf = QLatin1String(adf);
        i.Fsc = QStringLiteral("100");
        i.Tco = QLatin1String(tco);
        // Filled in although the table leaves the gain off: 49.98 instead of 54.97 shows that the
        // text alone has no effect.
        i.Gain = QStringLiteral("110");
        i.offsetOn = offsetOn;
        i.Offset = QLatin1String(offset);
        return i;
    };
    // Mo2 maps -2047 to 2047 onto 0 to Adf volts: 1023 gives 3070 / 4094 * 2.0 = 1.500. Mo3 is the
    // share of Fsc: 1023 / 2047 * 100 = 49.98. An efficiency of 95 divides that by 0.95, giving
    // 52.61, and the offset then adds 1.5. Where the efficiency is 0, as in the last case, the
    // offset is not added either.
    const Case cases[] = {
        {2047, input("2.0", "0", false, ""), "2.000", "100.00"},
        {-2047, input("2.0", "0", false, ""), "0.000", "-100.00"},
        {1023, input("x", "0", false, ""), "0.000", "49.98"},
        {1023, input("2.0", "95", false, ""), "1.500", "52.61"},
        {1023, input("2.0", "95", true, "1.5"), "1.500", "54.11"},
        {1023, input("2.0", "no", true, "1.5"), "1.500", "49.98"},   // Tco no number: 0
    };
    for (const Case &c : cases) {
        const TMcuMonitorTexts t = McuMonitorTexts(c.count, c.in);
        EXPECT_EQ(t.Mo1, QString::number(c.count));
        EXPECT_EQ(t.Mo2, QLatin1String(c.mo2)) << c.count << " " << qPrintable(c.in.Tco);
        EXPECT_EQ(t.Mo3, QLatin1String(c.mo3)) << c.count << " " << qPrintable(c.in.Tco);
    }
    // With the gain on, the load is multiplied by 110 / 100: 49.976 becomes 54.97.
    TMcuMonitorInput gain = input("2.0", "0", false, "");
    gain.gainOn = true;
    EXPECT_EQ(McuMonitorTexts(1023, gain).Mo3, QStringLiteral("54.97"));
    // An unreadable gain leaves the load as it is instead of making it 0.
    EXPECT_DOUBLE_EQ(GainFactor(true, QStringLiteral("x")), 1.0);
}

TEST(ToolProofFields, ProofRecordAndTheTransmitCheck)
{
    TToolProofFields f;
    f.Fsc = QStringLiteral("500");
    f.Fso = QStringLiteral("1.15");
    f.Cvo = QStringLiteral("2.5");
    f.Zer = QStringLiteral("5");
    f.Cal = QStringLiteral("3");
    f.Ove = QStringLiteral("99.95");
    f.overrideOn = true;
    STTOOLPROOFREAD r;
    ASSERT_TRUE(ProofFieldsToRecord(f, r, nullptr));
    // 1.15 and 2.5 are kept in hundredths and the override rate in tenths. 99.95 is cut to 999, so
    // it is shown as 99.9 afterwards and not as it was typed.
    EXPECT_EQ(r.FullScaleOutput, 115);
    EXPECT_EQ(r.CalVoltage, 250);
    EXPECT_EQ(r.OverrideRate, 999);
    EXPECT_EQ(r.OverrideOn, 1);
    TToolProofFields shown;
    ProofRecordToFields(r, shown);
    EXPECT_EQ(shown.Fso, QStringLiteral("1.15"));
    EXPECT_EQ(shown.Ove, QStringLiteral("99.9"));

    struct Check {
        const char *fso, *cal;
        bool permission, can;
    };
    // An empty Fso matters only with permission. Cal has to be a number other than 0 even without
    // it.
    for (const Check &c : {Check{"1.15", "3", true, true}, Check{"", "3", true, false}, Check{"", "3", false, true},
                           Check{"1.15", "0", false, false}, Check{"1.15", "x", false, false}}) {
        TToolProofFields g = f;
        g.Fso = QLatin1String(c.fso);
        g.Cal = QLatin1String(c.cal);
        EXPECT_EQ(CanTransmitProof(g, c.permission), c.can) << c.fso << " " << c.cal << " " << c.permission;
    }
    // An empty override rate stops the conversion, and its field is named so that the window can
    // point to it.
    f.Ove = QString();
    QString name;
    EXPECT_FALSE(ProofFieldsToRecord(f, r, &name));
    EXPECT_EQ(name, QStringLiteral("Ove"));
}

TEST(ToolProofFiles, ExactlyOneRecord)
{
    TempProgramFolder folder;
    STTOOLMCUDATA m{};
    std::strcpy(m.ToolID, "T00003");
    m.CalAllowance = 4;
    const QString dtm = folder.File(QStringLiteral("a.dtm"));
    ASSERT_TRUE(WriteToolMcuFile(dtm, m));
    // The file is the bare record of 140 bytes, so its size alone can tell whether it holds
    // exactly one.
    EXPECT_EQ(ReadBytes(dtm).size(), 140);
    STTOOLMCUDATA read{};
    ASSERT_TRUE(ReadToolMcuFile(dtm, &read));
    EXPECT_EQ(std::memcmp(&read, &m, sizeof m), 0);
    // One byte short is enough to be refused.
    ASSERT_TRUE(WriteBytes(dtm, ReadBytes(dtm).left(139)));
    // A pattern instead of zeros, so that a partial read would be noticed: the 16-bit field must
    // still be 0x3333.
    std::memset(&read, 0x33, sizeof read);
    EXPECT_FALSE(ReadToolMcuFile(dtm, &read));
    EXPECT_EQ(read.CalAllowance, 0x3333) << "untouched";
    EXPECT_FALSE(ReadToolMcuFile(folder.File(QStringLiteral("none.dtm")), &read));

    STTOOLPROOFREAD p{};
    p.OverrideRate = 1100;
    const QString dti = folder.File(QStringLiteral("a.dti"));
    ASSERT_TRUE(WriteToolProofFile(dti, p));
    STTOOLPROOFREAD pr{};
    ASSERT_TRUE(ReadToolProofFile(dti, &pr));
    EXPECT_EQ(pr.OverrideRate, 1100);
    // This record has 24 bytes; one less and one more are both refused.
    for (int size : {23, 25}) {
        QByteArray bytes = ReadBytes(dti);
        bytes.resize(size);
        // A second file, so that the good one is still whole for the next size.
        ASSERT_TRUE(WriteBytes(folder.File(QStringLiteral("b.dti")), bytes));
        EXPECT_FALSE(ReadToolProofFile(folder.File(QStringLiteral("b.dti")), &pr)) << size;
    }
}

namespace {
struct ProofUnitRig {
    // The members are built in the order they are declared, each on the one before: the line needs
    // the rig's comms and mcu needs the line. No unit number is set here, because receive and
    // transmit are given it with each call.
    ProofUnitRig() : rig(TRigOptions().Units({3, 5}).Patient()), line(*rig.comms), mcu(line)
    {
        // Starts unit 3 without faults; the tests add the ones they need.
        rig.emu.Unit(3).SetFaults({});
    }
    CollectionRig rig;
    TToolMcuCommsLine line;
    TToolMCUCom mcu;
};
}

TEST(ToolProofUnit, TheRelayMovesToTheNewUnitOnlyAfterTheOldOneIsReleased)
{
    ProofUnitRig r;
    // 0 as the old unit means that none holds the relay yet, so there is nothing to release.
    MoveToolLink(*r.rig.comms, 0, 3);
    EXPECT_EQ(r.rig.emu.Unit(3).ReadWord('C', 425), 2);
    EXPECT_EQ(r.rig.emu.Unit(3).ReadWord('D', 8616), 1);
    // Drops the frames of the first move, so that only the hand-over is compared.
    r.rig.emu.ClearFrameLog();
    MoveToolLink(*r.rig.comms, 3, 5);
    std::vector<std::string> order;
    for (const auto &e : r.rig.emu.FrameLog()) {
        unitemu::Request q;
        // Outgoing frames are the units' answers. Only requests that parse are listed, so the
        // order is that in which they reached the units.
        if (e.outgoing || unitemu::ParseRequest(e.bytes.data(), e.bytes.size(), q) != unitemu::FrameStatus::Ok)
            continue;
        order.push_back(std::to_string(e.unit) + " " + CollectionRig::Text('W', q.device, q.address, q.count) + " " +
                        std::to_string(q.Word(0)));
    }
    // Unit 3 has both of its words at 0 before unit 5 gets its first, so the two never have the
    // relay on at once.
    EXPECT_EQ(order, (std::vector<std::string>{"3 W C000425 1 0", "3 W D008616 1 0", "5 W C000425 1 2",
                                               "5 W D008616 1 1"}));
}

TEST(ToolProofUnit, ReceiveAndTransmitOfTheMcuWindow)
{
    ProofUnitRig r;
    // The tool answers only while the relay is on, so this has to come before any receive or
    // transmit.
    MoveToolLink(*r.rig.comms, 0, 3);
    STTOOLDATA tool = SampleToolRecord();
    tool.TrqInpMax = 180.0f;
    tool.Override_rate = 1050;
    tool.OverrideUuseFlag = 1;
    ASSERT_EQ(r.rig.comms->TransferToolParameters(3, 1, 1, &tool), 0);
    r.rig.emu.Unit(3).SetSensorCount(-10);

    TMcuReceive got;
    ASSERT_EQ(ReceiveToolMcu(*r.rig.comms, r.mcu, 3, got), 0);
    // The result of the items is kept apart from the return value, because a refused item does not
    // end the receive.
    EXPECT_EQ(got.itemsResult, MCU_RECORD_DONE);
    EXPECT_STREQ(got.record.ToolID, "T00001");
    EXPECT_EQ(got.adCount, -10);
    EXPECT_EQ(got.record.OverrideRate, 1050);
    EXPECT_TRUE(got.gainOn);
    EXPECT_EQ(got.record.ZeroAllowance, 3);
    EXPECT_NEAR(got.torqueInputMax, 180.0, 0.01);

    // Without permission only the unit's six words change; the tool keeps its items.
    STTOOLMCUDATA w = got.record;
    // Differs from the tool's own ID, so that a write to the tool would show.
    std::strcpy(w.ToolID, "T00555");
    w.OverrideRate = 950;
    w.LoadOffset = -120;
    r.rig.emu.ClearFrameLog();
    // The three flags are the permission for the tool, the override rate on and the load offset
    // on. They are set differently here, which shows in R000248 as 0 and R000265 as 1.
    ASSERT_EQ(TransmitToolMcu(*r.rig.comms, r.mcu, 3, w, false, false, true), 0);
    for (const TSentFrame &f : SentFrames(r.rig.emu))
        EXPECT_NE(f.text, "W C000410 15") << "nothing for the tool";
    EXPECT_EQ(r.rig.emu.Unit(3).ReadWord('R', 210), 950);
    EXPECT_EQ(r.rig.emu.Unit(3).ReadWord('R', 248), 0);
    // A negative offset is stored as its 16-bit two's complement, 65416 for -120, so the word is
    // cast before comparing.
    EXPECT_EQ(int16_t(r.rig.emu.Unit(3).ReadWord('R', 264)), -120);
    EXPECT_EQ(r.rig.emu.Unit(3).ReadWord('R', 265), 1);
    ASSERT_EQ(TransmitToolMcu(*r.rig.comms, r.mcu, 3, w, true, true, false), 0);
    EXPECT_EQ(r.rig.emu.Unit(3).McuItem('A'), "T00555");

    // The tool refuses an item: the unit's words are not written either.
    r.rig.emu.Unit(3).EditFaults([](UnitFaults &f) { f.mcuRefuse = 'G'; });
    // A new rate, so that a write to the unit would show. R000210 stays 950 because the tool's
    // items go first and a failure there ends the transmit.
    w.OverrideRate = 1100;
    EXPECT_EQ(TransmitToolMcu(*r.rig.comms, r.mcu, 3, w, true, true, false), MCU_RECORD_FAILED);
    EXPECT_EQ(r.rig.emu.Unit(3).ReadWord('R', 210), 950);
    // Receive goes on past a refused item; a failed A/D read ends it with 2.
    ASSERT_EQ(ReceiveToolMcu(*r.rig.comms, r.mcu, 3, got), 0);
    EXPECT_EQ(got.itemsResult, MCU_RECORD_FAILED);
    // The same structure is used again, so 0 shows that a refused item is cleared and does not
    // keep a value from the last receive.
    EXPECT_EQ(got.record.Efficiency, 0);
    // '*' refuses every request, so the A/D read fails as well; with only G refused above it still
    // worked.
    r.rig.emu.Unit(3).EditFaults([](UnitFaults &f) { f.mcuRefuse = '*'; });
    EXPECT_EQ(ReceiveToolMcu(*r.rig.comms, r.mcu, 3, got), 2);
}
