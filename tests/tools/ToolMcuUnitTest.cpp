// The tool microcontroller link through emulated units: the record committed and read back, the
// relay's counters when the tool refuses, the unit's own copies, and the relay's mode word.
#include "CollectionRig.h"
#include "ToolMcuCom.h"
#include "TransferRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using unitemu::UnitFaults;

namespace {
struct McuUnitRig {
    McuUnitRig() : rig(TRigOptions().Units({3}).Patient()), line(*rig.comms), mcu(line)
    {
        mcu.SetUnitNo(3);
        EXPECT_TRUE(rig.comms->WriteToolLinkMode(3, 2));
        rig.emu.ClearFrameLog();
    }
    std::vector<int> Counters()
    {
        std::vector<int> out;
        for (auto &c : rig.comms->ToolLinkCounters_)
            out.push_back(c.load());
        return out;
    }
    // The command letters of the relay requests written, in order.
    std::string RelayCommands()
    {
        std::string out;
        for (const TSentFrame &f : SentFrames(rig.emu))
            if (f.text == "W C000410 15")
                out += char(f.words[0] >> 8);
        return out;
    }
    CollectionRig rig;
    TToolMcuCommsLine line;
    TToolMCUCom mcu;
};

STTOOLMCUDATA Calibration()
{
    STTOOLMCUDATA r{};
    std::strcpy(r.ToolID, "T00042");
    std::strcpy(r.ToolType, "TOOL-B");
    r.FullScale = 30000;
    r.FullScaleVoltage = 3276;
    r.CalVoltage = 1000;
    std::strcpy(r.ProofreadDate, "261217");
    r.Efficiency = 9800;
    r.OperationCount = 99;
    r.RunningDistance = 1.5f;
    std::strcpy(r.CoefficientA, "0.5");
    std::strcpy(r.CoefficientB, "0");
    std::strcpy(r.CoefficientC, "-2.25");
    return r;
}
}

TEST(ToolMcuUnit, ACommittedRecordReadsBackAndAnUncommittedOneLeavesTheTool)
{
    McuUnitRig r;
    STTOOLMCUDATA w = Calibration();
    ASSERT_EQ(r.mcu.TransferRecord(&w, 1, false), MCU_RECORD_DONE);
    STTOOLMCUDATA back{};
    ASSERT_EQ(r.mcu.TransferRecord(&back, 0, false), MCU_RECORD_DONE);
    EXPECT_STREQ(back.ToolID, "T00001");
    EXPECT_STREQ(back.ToolType, "TOOL-A          ");

    r.rig.emu.ClearFrameLog();
    ASSERT_EQ(r.mcu.TransferRecord(&w, 1, true), MCU_RECORD_DONE);
    bool command12 = false;
    for (const TSentFrame &f : SentFrames(r.rig.emu))
        command12 = command12 || (f.text == "W C000324 1" && f.words == std::vector<uint16_t>{12});
    EXPECT_TRUE(command12);
    EXPECT_EQ(r.RelayCommands(), "DDDDDDDDDDDDDDDDE");
    std::memset(&back, 0, sizeof back);
    ASSERT_EQ(r.mcu.TransferRecord(&back, 0, false), MCU_RECORD_DONE);
    EXPECT_STREQ(back.ToolType, "TOOL-B          ");
    std::memcpy(back.ToolType, w.ToolType, sizeof w.ToolType);
    EXPECT_EQ(std::memcmp(&back, &w, kToolMcuItemBytes), 0);
    EXPECT_EQ(r.rig.emu.Unit(3).ReadWord('R', 47237), 99);        // the unit's copy of the count
    EXPECT_EQ(r.rig.emu.Unit(3).ReadWord('R', 47249), 1500);      // and of the distance x 1000
}

TEST(ToolMcuUnit, RefusalsFailTheGroupAndAreCountedByTheRelay)
{
    McuUnitRig r;
    r.rig.emu.Unit(3).EditFaults([](UnitFaults &f) { f.mcuRefuse = 'F'; });
    STTOOLMCUDATA back{};
    EXPECT_EQ(r.mcu.TransferRecord(&back, 0, false), MCU_RECORD_FAILED);
    EXPECT_STREQ(back.ProofreadDate, "");
    EXPECT_STREQ(back.ToolID, "T00001");
    EXPECT_STREQ(back.CoefficientA, "0.001234");

    r.rig.emu.ClearFrameLog();
    STTOOLMCUDATA w = Calibration();
    EXPECT_EQ(r.mcu.TransferRecord(&w, 1, true), MCU_RECORD_FAILED);
    EXPECT_EQ(r.RelayCommands().find('E'), std::string::npos);
    EXPECT_EQ(r.rig.emu.Unit(3).McuItem('A'), "T00001");

    // A tool that refuses everything: three attempts of three reads, each read a mismatch.
    r.rig.emu.Unit(3).EditFaults([](UnitFaults &f) { f.mcuRefuse = '*'; });
    r.rig.comms->ClearToolLinkCounters();
    char version[16];
    EXPECT_FALSE(r.mcu.ReadVersion(version));
    EXPECT_EQ(r.Counters(), (std::vector<int>{3, 0, 0, 9, 0, 0}));
}

TEST(ToolMcuUnit, TheToolAnswersOnlyWhileTheRelayIsOnAndTheCopiesMustReachTheUnit)
{
    McuUnitRig r;
    int16_t count = 0, zero = 0;
    r.rig.emu.Unit(3).SetSensorCount(100);
    ASSERT_TRUE(r.rig.comms->WriteZeroSetting(3, 4, 0));
    ASSERT_TRUE(r.mcu.ReadMonitor(&count, &zero));
    EXPECT_EQ(count, 96);
    EXPECT_EQ(zero, 4);

    STTOOLMCUDATA w = Calibration();
    r.rig.emu.Unit(3).EditFaults([](UnitFaults &f) { f.nakRanges.push_back({'R', 47236, 47237}); });
    EXPECT_EQ(r.mcu.TransferRecord(&w, 1, true), MCU_RECORD_COPY_FAILED);
    EXPECT_EQ(r.RelayCommands().find('E'), std::string::npos);
    r.rig.emu.Unit(3).SetFaults({});

    ASSERT_TRUE(r.rig.comms->WriteToolLinkMode(3, 0));
    r.rig.comms->ClearToolLinkCounters();
    EXPECT_FALSE(r.mcu.ReadMonitor(&count, &zero));
    EXPECT_EQ(r.Counters()[0], 3);
}

// A record write the tool refuses part-way must not wait in the tool for the next commit: a
// coefficient write afterwards changes the coefficients and nothing else, and the unit keeps its
// own copies of the count and distance.
TEST(ToolMcuUnit, AFailedRecordWriteLeavesNothingForALaterCommit)
{
    McuUnitRig r;
    auto &unit = r.rig.emu.Unit(3);
    STTOOLMCUDATA w = Calibration();
    std::strcpy(w.ToolID, "BAD001");
    w.FullScale = 99999;
    // Refused within the tool type, after the voltages, after the count's copy, at the last item.
    for (char refused : {'H', 'D', 'M', 'P'}) {
        std::string before[16];
        for (char item = 'A'; item <= 'P'; ++item)
            before[item - 'A'] = unit.McuItem(item);
        const uint16_t copies[4] = {unit.ReadWord('R', 47236), unit.ReadWord('R', 47237), unit.ReadWord('R', 47248),
                                    unit.ReadWord('R', 47249)};
        unit.EditFaults([refused](UnitFaults &f) { f.mcuRefuse = refused; });
        EXPECT_EQ(r.mcu.TransferRecord(&w, 1, true), MCU_RECORD_FAILED) << refused;
        unit.SetFaults({});

        const std::string a = "0.25", b = "-1.5", c = std::to_string(int(refused));
        ASSERT_TRUE(r.mcu.WriteCoefficients(a.c_str(), b.c_str(), 1, c.c_str())) << refused;
        ASSERT_TRUE(r.rig.comms->WriteToolLinkMode(3, 2));
        for (char item = 'A'; item <= 'M'; ++item)
            EXPECT_EQ(unit.McuItem(item), before[item - 'A']) << "refused " << refused << ", item " << item;
        QByteArray payload;
        ASSERT_TRUE(TToolMCUCom::CoefficientPayload(QString::fromStdString(c), &payload));
        EXPECT_EQ(unit.McuItem('P'), payload.toStdString()) << refused;
        EXPECT_EQ(unit.ReadWord('R', 47236), copies[0]) << refused;
        EXPECT_EQ(unit.ReadWord('R', 47237), copies[1]) << refused;
        EXPECT_EQ(unit.ReadWord('R', 47248), copies[2]) << refused;
        EXPECT_EQ(unit.ReadWord('R', 47249), copies[3]) << refused;
    }
}
