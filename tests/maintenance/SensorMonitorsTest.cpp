// The sensor monitors' texts and the A/D monitor's choice of the system home position.
#include "SensorMonitors.h"
#include "TransferRig.h"

#include <gtest/gtest.h>

using namespace SensorMonitors;

// The three formats serve load, speed and stroke in that order. A refused format falls back to two
// decimals, so a load of 12.345 then reads 12.35.
TEST(AdTexts, ValuesInTheirFormatsStrokeFromTheOffsetAndNothingOnNoAnswer)
{
    STMOTIONMONITOR m{};
    m.State = 0;
    m.Monitor.Load = 12.345f;
    m.Speed = 50.0f;
    m.Stroke = 30.25f;
    m.Monitor.Current = 1.5f;
    m.Voltage = 24.0f;
    m.Monitor.Temperature = 41.26f;
    m.ThermalCounter = 12.0f;
    // The third argument is subtracted from the stroke: 30.25 - 10 gives 20.25.
    const TAdTexts t = FormatAd(true, m, 10.0f, {QStringLiteral("%1.3f"), QStringLiteral("%1.1f"), QStringLiteral("%1.2f")});
    EXPECT_EQ(t.load, QStringLiteral("12.345"));
    EXPECT_EQ(t.speed, QStringLiteral("50.0"));
    EXPECT_EQ(t.stroke, QStringLiteral("20.25"));
    EXPECT_EQ(t.current, QStringLiteral("1.50"));
    EXPECT_EQ(t.voltage, QStringLiteral("24.00"));
    EXPECT_EQ(t.temperature, QStringLiteral("41.3"));
    EXPECT_EQ(t.thermal, QStringLiteral("12"));
    EXPECT_EQ(t.state, QStringLiteral("Standby"));
    // A format from the file that is no single number conversion never reaches printf.
    EXPECT_EQ(FormatAd(true, m, 0, {QStringLiteral("%s%n"), QString(), QString()}).load, QStringLiteral("12.35"));
    m.State = 6;
    EXPECT_EQ(FormatAd(true, m, 0, {}).state, QStringLiteral("Origin"));

    // The record still holds good values, so the empty texts come from the missing answer alone;
    // the state is the one field that says so.
    const TAdTexts none = FormatAd(false, m, 0, {});
    EXPECT_EQ(none.state, QStringLiteral("Error"));
    for (const QString &s : {none.load, none.speed, none.stroke, none.current, none.voltage, none.temperature, none.thermal})
        EXPECT_TRUE(s.isEmpty());
}

TEST(OriginTexts, AnglesAndSensorOrNothing)
{
    // Distance, position and sensor in that order. The position is in tenths: -87 reads -8.7. The
    // distance is shown as it stands.
    const int32_t values[3] = {123, -87, 1};
    const TOriginTexts t = FormatOrigin(true, values);
    EXPECT_EQ(t.distance, QStringLiteral("123"));
    EXPECT_EQ(t.position, QStringLiteral("-8.7"));
    EXPECT_EQ(t.sensor, QStringLiteral("ON"));
    const int32_t off[3] = {0, 0, 0};
    EXPECT_EQ(FormatOrigin(true, off).sensor, QStringLiteral("OFF"));
    const TOriginTexts none = FormatOrigin(false, values);
    EXPECT_TRUE(none.distance.isEmpty() && none.position.isEmpty() && none.sensor.isEmpty());
}

// Units 1 to 16 fill column 1 and units 17 to 32 column 3, in rows 0 to 15. The loop checks that
// the cell and unit conversions undo each other for all 32 units, so a change to one side needs
// the other.
TEST(IndexGrid, CellsOfUnitsValuesAndWhatMayBeEdited)
{
    EXPECT_EQ(IndexColumn(1), 1);
    EXPECT_EQ(IndexRow(1), 0);
    EXPECT_EQ(IndexColumn(32), 3);
    EXPECT_EQ(IndexRow(32), 15);
    EXPECT_EQ(IndexUnitAt(15, 3), 32);
    EXPECT_EQ(IndexUnitAt(0, 1), 1);
    EXPECT_EQ(IndexUnitAt(0, 3), 17);
    for (int unit = 1; unit <= 32; ++unit)
        EXPECT_EQ(IndexUnitAt(IndexRow(unit), IndexColumn(unit)), unit);
    EXPECT_EQ(IndexText(true, 65535), QStringLiteral("65535"));
    // The value is shown as an unsigned 16-bit word, so -1, with all bits set, reads 65535.
    EXPECT_EQ(IndexText(true, -1), QStringLiteral("65535"));
    EXPECT_EQ(IndexText(false, 5), QStringLiteral("Error"));
    EXPECT_TRUE(IndexEditable(QStringLiteral("0")));
    EXPECT_TRUE(IndexEditable(QStringLiteral("65535")));
    // The cell's text decides: a unit whose value could not be read shows Error and cannot be
    // edited, and neither can an empty cell.
    EXPECT_FALSE(IndexEditable(QStringLiteral("Error")));
    EXPECT_FALSE(IndexEditable(QString()));
}

TEST(StandardPosition, AUnitOnThePositionTableIsLeftOnTheSystemHomePosition)
{
    CollectionRig rig(TRigOptions().Units({2}));
    ASSERT_TRUE(rig.started);
    auto &u = rig.emu.Unit(2);
    // D8567 holds the unit's selection: 2 is the position table, 1 the system home position.
    ASSERT_TRUE(u.WriteWords('D', 8567, {2}));
    // Start values that show whether the call filled in its results; the offset itself is not
    // checked here, only that it was replaced.
    float offset = -1;
    int32_t selection = -1;
    ASSERT_TRUE(ChooseSystemHome(*rig.comms, 2, &offset, &selection));
    EXPECT_EQ(u.ReadWord('D', 8567), 1);
    EXPECT_EQ(selection, 1);
    EXPECT_NE(offset, -1.0f);
    // Nobody there: nothing changes.
    offset = 7;
    selection = 2;
    EXPECT_FALSE(ChooseSystemHome(*rig.comms, 3, &offset, &selection));
    EXPECT_EQ(offset, 7.0f);
    EXPECT_EQ(selection, 2);
}

// Below "All operations" the unit's selection is read, never written: the stroke counts from the
// system home position only where the unit counts from it already.
TEST(StandardPosition, WithoutWriteTheUnitKeepsItsSelection)
{
    CollectionRig rig(TRigOptions().Units({2}));
    ASSERT_TRUE(rig.started);
    auto &u = rig.emu.Unit(2);
    // The position takes two words in hundredths of a millimetre; with the first at 0, the second
    // alone gives 1234, or 12.34 mm.
    ASSERT_TRUE(u.WriteWords('R', 47100, {0, 1234}));      // system home 12.34 mm
    struct Case {
        uint16_t unitSelection;
        float offset;
    };
    // Only selection 1 yields the stored 12.34 mm. With 2 or 0 the offset is 0, so the stroke is
    // left uncorrected, and the selection is handed back as the unit has it.
    for (const Case &c : {Case {2, 0.0f}, Case {0, 0.0f}, Case {1, 12.34f}}) {
        ASSERT_TRUE(u.WriteWords('D', 8567, {c.unitSelection}));
        // Emptied for each case, so the frames examined below come from this one call.
        rig.emu.ClearFrameLog();
        float offset = -1;
        int32_t selection = -1;
        // The last argument forbids the write; the call without it, in the test above, changes 2
        // to 1.
        ASSERT_TRUE(ChooseSystemHome(*rig.comms, 2, &offset, &selection, false)) << c.unitSelection;
        EXPECT_EQ(u.ReadWord('D', 8567), c.unitSelection);
        EXPECT_EQ(selection, c.unitSelection);
        EXPECT_FLOAT_EQ(offset, c.offset) << c.unitSelection;
        // Comparing the register alone would miss a write of the value it already holds, as with
        // selection 1. The frames show it: rfind from position 0 matches just a text that begins
        // with "W ".
        for (const TSentFrame &f : SentFrames(rig.emu, 2))
            EXPECT_EQ(f.text.rfind("W ", 0), std::string::npos) << f.text;
    }
}
