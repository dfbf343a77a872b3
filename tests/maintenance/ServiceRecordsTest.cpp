// Service records without a screen: the maintenance information fields <-> record, the memo
// text, the relay writes into a tool's own microcontroller, the alarm rows and their CSV file,
// the operation history rows.
#include "ServiceRecords.h"
#include "TransferRig.h"
#include "WinComms.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ServiceRecords;

namespace {
// Echoes the section and the code instead of a real message, so an expected text such as
// "MR-J3Alarm:31" proves both which section was looked up and which number was passed.
QString FakeErrorText(const QString &section, int code)
{
    return section + QLatin1Char(':') + QString::number(code);
}
// Shows the date number itself, so a row's date text identifies the entry it came from.
QString FakeDate(double v) { return QStringLiteral("D%1").arg(v); }

// Builds a record in which ProductionDate is deliberately left at its zero bytes, while the two
// other dates are valid BCD. The tests below rely on that mixture, so filling it in would change
// what they check.
STMAINTENANCEINFO SampleRecord()
{
    STMAINTENANCEINFO m;
    // Clears the whole structure, padding included, because a later test compares records with
    // memcmp. It also gives the fields not set below a known zero.
    std::memset(&m, 0, sizeof m);
    m.ControllerType = 10254;
    m.SoftwareVersion = 0x1A05;
    m.HardwareVersion1 = 3;
    m.HardwareVersion2 = 7;
    std::memcpy(m.SerialNumber, "SN12345678", 10);   // ten long: no terminator
    m.AcOnHours = 1234;
    m.OperationCount = 987654;
    m.FanHours = 321;
    m.BackupHours = 1;
    m.DateFormat = 2;
    m.MovedDistance = 123.456f;
    // Year, month and day are BCD with the year counted from 2000, so 0x17, 0x12, 0x31 is 31
    // December 2017. The fourth byte stays 0.
    const uint8_t correction[4] = {0x17, 0x12, 0x31, 0};
    std::memcpy(m.CorrectionDate, correction, 4);
    const uint8_t battery[4] = {0x24, 0x02, 0x29, 0};
    std::memcpy(m.BatteryDate, battery, 4);
    return m;
}
} // namespace

TEST(MaintenanceFields, VersionTexts)
{
    // The same number is read in two ways. For software it is split decimally, 10254 into 1, 02
    // and 54; for the FPGA it is split into hex bytes, 10254 = 0x280E into 28 and 0E. 0x1A05 is
    // 6661 in decimal, hence "0.66.61". Only the FPGA's first part goes without zero padding, as
    // "0.00" shows.
    const struct { int version; const char *software; const char *fpga; } cases[] = {
        {10254, "1.02.54", "28.0E"}, {0x1A05, "0.66.61", "1A.05"}, {0, "0.00.00", "0.00"},
        {20000, "2.00.00", "4E.20"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SoftwareVersionText(c.version), QLatin1String(c.software)) << c.version;
        EXPECT_EQ(FpgaVersionText(c.version), QLatin1String(c.fpga)) << c.version;
    }
}

TEST(MaintenanceFields, BcdDatesBothWays)
{
    // The rejected rows cover separate causes: all zero, a day that month does not have, a nibble
    // above 9 in 0x1A, and month 13. Each gives an invalid QDate rather than a neighbouring date.
    const struct { uint8_t bytes[4]; QDate date; } reads[] = {
        {{0x17, 0x12, 0x31, 0}, QDate(2017, 12, 31)},
        {{0x99, 0x01, 0x01, 0}, QDate(2099, 1, 1)},
        {{0, 0, 0, 0}, QDate()},                  // a new unit's zero bytes
        {{0x24, 0x02, 0x30, 0}, QDate()},         // 30 February
        {{0x1A, 0x01, 0x01, 0}, QDate()},         // not BCD
        {{0x24, 0x13, 0x01, 0}, QDate()},
    };
    for (const auto &c : reads)
        EXPECT_EQ(BcdDate(c.bytes), c.date) << int(c.bytes[0]) << "/" << int(c.bytes[1]) << "/" << int(c.bytes[2]);

    // Starts with nonzero bytes, so the expected 0 in the fourth place shows that PutBcdDate
    // writes that byte too.
    uint8_t b[4] = {1, 2, 3, 4};
    PutBcdDate(QDate(2017, 12, 31), b);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 4), (std::vector<uint8_t>{0x17, 0x12, 0x31, 0}));
    // Two year digits can only stand for 2000 to 2099, so the days just outside that range are
    // stored like an invalid date, as four zero bytes. Wrapping 1999 to 99 would read back as
    // 2099.
    for (const QDate &blank : {QDate(), QDate(1999, 12, 31), QDate(2100, 1, 1)}) {
        // The 0x55 pattern makes a byte left untouched visible, since it would differ from the
        // expected 0.
        std::memset(b, 0x55, 4);
        PutBcdDate(blank, b);
        EXPECT_EQ(std::vector<uint8_t>(b, b + 4), std::vector<uint8_t>(4, 0)) << qPrintable(blank.toString());
    }
}

TEST(MaintenanceFields, ReceivedRecordFillsEveryFieldEvenPastADateThatIsNone)
{
    // The production date is a new unit's three zero bytes: its picker is blank, and every field
    // after it still shows this unit's values (no field keeps another unit's).
    const TMaintenanceFields f = FieldsFromRecord(SampleRecord());
    EXPECT_EQ(f.SVer, "1.02.54");
    EXPECT_EQ(f.FVer, "1A.05");
    EXPECT_EQ(f.HVer1, "3");
    EXPECT_EQ(f.HVer2, "7");
    EXPECT_FALSE(f.SDat.isValid());
    // All ten bytes of the serial number are used and no terminator follows, so the conversion has
    // to stop at the field's size.
    EXPECT_EQ(f.Seri1, "SN12345678");
    EXPECT_EQ(f.KDat, QDate(2017, 12, 31));
    EXPECT_EQ(f.Tuub1, "1234");
    EXPECT_EQ(f.Ruub1, "987654");
    EXPECT_EQ(f.Rfan1, "321");
    EXPECT_EQ(f.BDat, QDate(2024, 2, 29));
    EXPECT_EQ(f.Clok1, "1");
    EXPECT_EQ(f.DFmt, 2);
    EXPECT_EQ(f.Mstr, "123.456");

    // Back: the blank date goes as its zero bytes, the rest as it came.
    const STMAINTENANCEINFO back = RecordFromFields(f);
    // The expected record starts from the same sample, and only the two version fields are zeroed,
    // since RecordFromFields does not carry them back.
    STMAINTENANCEINFO expect = SampleRecord();
    expect.ControllerType = 0;      // versions are never written
    expect.SoftwareVersion = 0;
    // Compares the complete memory of the record, so RecordFromFields must also leave zero in
    // everything it does not fill. A field added to the structure but not to both conversions
    // would show up here once the sample gives it a value.
    EXPECT_EQ(std::memcmp(&back, &expect, sizeof back), 0);
}

TEST(MaintenanceFields, TransmitRecordTakesWhatTheFieldsHold)
{
    TMaintenanceFields f;
    f.HVer1 = "300";          // the low byte is kept
    f.HVer2 = "x";            // not a number: 0
    // Twelve characters for a field of ten: the last two are cut, without a terminator and without
    // a refusal.
    f.Seri1 = "ABCDEFGHIJKL";
    f.Tuub1 = " 12 ";
    f.Ruub1 = "-5";
    f.Rfan1 = "";
    f.Clok1 = "2";
    f.Mstr = "metres";        // not a number: 0, no message
    f.DFmt = 1;
    f.SDat = QDate(2017, 12, 31);
    const STMAINTENANCEINFO m = RecordFromFields(f);
    // 300 is 0x12C, so the byte field keeps 0x2C, which is 44.
    EXPECT_EQ(m.HardwareVersion1, 300 & 0xFF);
    EXPECT_EQ(m.HardwareVersion2, 0);
    EXPECT_EQ(QByteArray(m.SerialNumber, 10), QByteArray("ABCDEFGHIJ"));
    EXPECT_EQ(m.AcOnHours, 12);
    EXPECT_EQ(m.OperationCount, -5);
    // An empty count converts to 0 here; refusing empty fields is the separate job of
    // MissingRequiredField, which RecordFromFields does not stand in for.
    EXPECT_EQ(m.FanHours, 0);
    EXPECT_EQ(m.BackupHours, 2);
    EXPECT_EQ(m.MovedDistance, 0.0f);
    EXPECT_EQ(m.DateFormat, 1);
    EXPECT_EQ(std::vector<uint8_t>(m.ProductionDate, m.ProductionDate + 4), (std::vector<uint8_t>{0x17, 0x12, 0x31, 0}));
    EXPECT_EQ(std::vector<uint8_t>(m.BatteryDate, m.BatteryDate + 4), std::vector<uint8_t>(4, 0));
    // The conversion leaves the typed text as it was, although the record got 0 for it.
    EXPECT_EQ(f.Mstr, "metres");
    f.Mstr = "123.456";
    EXPECT_EQ(RecordFromFields(f).MovedDistance, 123.456f);
}

TEST(MaintenanceFields, RequiredFieldsInTheirOrder)
{
    TMaintenanceFields empty;
    // With everything empty the first name in the checking order is returned, not a list of all of
    // them.
    EXPECT_EQ(MissingRequiredField(empty), "HVer1") << "before any Receive every number field is empty";
    TMaintenanceFields full = FieldsFromRecord(SampleRecord());
    EXPECT_EQ(MissingRequiredField(full), "");
    full.Mstr.clear();                  // neither the distance nor the dates are required
    full.SDat = QDate();
    EXPECT_EQ(MissingRequiredField(full), "");
    // Pointers to members let one loop empty each field in turn. HVer1 is not in the table because
    // the empty record above already covers it.
    const struct { QString TMaintenanceFields::*field; const char *name; } each[] = {
        {&TMaintenanceFields::HVer2, "HVer2"}, {&TMaintenanceFields::Seri1, "Seri1"},
        {&TMaintenanceFields::Clok1, "Clok1"}, {&TMaintenanceFields::Tuub1, "Tuub1"},
        {&TMaintenanceFields::Ruub1, "Ruub1"}, {&TMaintenanceFields::Rfan1, "Rfan1"},
    };
    for (const auto &c : each) {
        // A fresh, complete copy each time leaves exactly one field empty, so the returned name
        // cannot come from an earlier pass.
        TMaintenanceFields f = FieldsFromRecord(SampleRecord());
        (f.*c.field).clear();
        EXPECT_EQ(MissingRequiredField(f), QLatin1String(c.name));
    }
}

TEST(MaintenanceMemo, LinesJoinedWithCrLfAndCutAtTheUnitsSize)
{
    // 290 characters with their line breaks go whole.
    const QStringList lines = {QString(100, 'a'), QString(100, 'b'), QString(84, 'c')};
    const QString text = MemoTextForUnit(lines);
    EXPECT_EQ(text.size(), 290);
    EXPECT_TRUE(text.endsWith(QStringLiteral("ccc\r\n")));
    // 14 zero characters pad the 290 to the unit's 304. The closing CR LF comes back as one more,
    // empty line, so a memo does not return with quite the same list it was sent with.
    EXPECT_EQ(MemoLinesFromUnit(text + QString(14, QChar(0))), lines + QStringList{QString()});
    // Longer: the first 304.
    const QString longer = MemoTextForUnit({QString(200, 'x'), QString(200, 'y')});
    // 200 + 2 + 102 = 304: the limit counts the line break, and the cut falls inside the second
    // line, whose own CR LF is lost.
    EXPECT_EQ(longer, QString(200, 'x') + QStringLiteral("\r\n") + QString(102, 'y'));
    // From the unit: up to the first zero.
    EXPECT_EQ(MemoLinesFromUnit(QStringLiteral("one\r\ntwo") + QChar(0) + QStringLiteral("old")),
              (QStringList{"one", "two"}));
}

namespace {
// Notes each call with the number of frames the unit had seen by then.
struct FakeMcu : IToolMcuCounters {
    // Held by reference, so the emulator must outlive this object; the frame count is taken afresh
    // at each call.
    unitemu::UnitEmulator &emu;
    std::vector<std::string> calls;
    explicit FakeMcu(unitemu::UnitEmulator &e) : emu(e) {}
    // Produces entries such as "commit@3". The number after @ places the call among the frames on
    // the line: 3 means after the kind was read and the two link-on writes were sent, but before
    // the link-off writes.
    void Note(const std::string &what) { calls.push_back(what + "@" + std::to_string(SentFrames(emu).size())); }
    void SetUnitNo(int unit) override { Note("unit" + std::to_string(unit)); }
    // Records the call and then reports failure, so the test can show that a failed step neither
    // stops the following ones nor keeps the link on.
    bool TransferOperationCount(int32_t *value, int direction) override
    {
        Note("count" + std::to_string(*value) + "/" + std::to_string(direction));
        return false;
    }
    bool TransferRunningDistance(float *metres, int direction) override
    {
        // Notes the metres as whole thousandths to keep a float out of the text; 12.5 becomes
        // exactly 12500.
        Note("distance" + std::to_string(int(*metres * 1000)) + "/" + std::to_string(direction));
        return false;
    }
    bool Commit() override { Note("commit"); return false; }
};
} // namespace

// Register R 249 of the unit decides: kinds 0 and 3 lead to the relay writes, kinds 1 and 2 end
// after that single read. The two loops check both outcomes by the frames sent and by the calls
// that reach the fake.
TEST(MaintenanceToolMcu, RelayWritesOnlyForAToolWithItsOwnMicrocontroller)
{
    CollectionRig rig(TRigOptions().Patient().Units({2}));
    ASSERT_TRUE(rig.started);
    for (uint16_t kind : {uint16_t(0), uint16_t(3)}) {
        rig.emu.Unit(2).WriteWords('R', 249, {kind});
        // Empties the log for each kind, since Requests, the frame indexes and the "@3" marks all
        // count from here.
        rig.emu.ClearFrameLog();
        FakeMcu mcu(rig.emu);
        EXPECT_TRUE(WriteToolMcuCounters(*rig.comms, mcu, 2, 4711, 12.5f)) << kind;
        // Link on before the relay writes, off after them; the failed relay steps change nothing.
        EXPECT_EQ(rig.Requests(), (std::vector<std::string>{"R R000249 1", "W C000425 1", "W D008616 1",
                                                              "W C000425 1", "W D008616 1"}));
        const auto frames = SentFrames(rig.emu);
        ASSERT_EQ(frames.size(), 5u);
        // Frame 0 is the read of the kind, so the written values start at index 1: C 425 gets 2
        // and D 8616 gets 1 to switch the link on, then both get 0.
        EXPECT_EQ(frames[1].words, std::vector<uint16_t>{2});
        EXPECT_EQ(frames[2].words, std::vector<uint16_t>{1});
        EXPECT_EQ(frames[3].words, std::vector<uint16_t>{0});
        EXPECT_EQ(frames[4].words, std::vector<uint16_t>{0});
        // All four calls carry "@3", so no relay write falls outside the time the link is on. The
        // commit still comes last although both transfers before it reported failure.
        EXPECT_EQ(mcu.calls, (std::vector<std::string>{"unit2@3", "count4711/1@3", "distance12500/1@3", "commit@3"}));
    }
    for (uint16_t kind : {uint16_t(1), uint16_t(2)}) {
        rig.emu.Unit(2).WriteWords('R', 249, {kind});
        rig.emu.ClearFrameLog();
        FakeMcu mcu(rig.emu);
        EXPECT_FALSE(WriteToolMcuCounters(*rig.comms, mcu, 2, 1, 1.0f)) << kind;
        EXPECT_EQ(rig.Requests(), std::vector<std::string>{"R R000249 1"});
        EXPECT_TRUE(mcu.calls.empty());
    }
    // A unit that does not answer counts as kind 1.
    FakeMcu mcu(rig.emu);
    EXPECT_FALSE(WriteToolMcuCounters(*rig.comms, mcu, 9, 1, 1.0f));
    EXPECT_TRUE(mcu.calls.empty());
}

TEST(AlarmRows, DetailRulesDatesAndOrder)
{
    std::vector<STALARMHISTORY> h(kAlarmHistoryEntries);
    // Adds the index to the date number, so entry 3 shows as "D45003.5" and a row out of order
    // would be noticed.
    auto set = [&](int i, int code, int detail, int state) {
        h[size_t(i)].AlarmCode = code;
        h[size_t(i)].Detail = detail;
        h[size_t(i)].DateTime = 45000.5 + i;
        h[size_t(i)].DateState = state;
    };
    set(0, 38, 0, kAlarmDateValid);
    set(1, 38, 0x1F, kAlarmDateValid);
    set(2, 6, 5, kAlarmDateInvalid);
    set(3, 14, 123, kAlarmDateValid);
    set(4, 21, 9, kAlarmDateValid);
    set(5, 6, 0, kAlarmDateValid);
    // 6 is not filled; 7 would never follow it from the link, but a row is made only of filled ones.
    set(7, 1, 1, kAlarmDateValid);
    // Takes back the state set just above, so entry 7 has a code and a detail but no date state.
    // The code alone must not make it a row, which is why six rows are expected.
    h[7].DateState = 0;
    const QVector<TAlarmRow> rows = AlarmRows(h.data(), kAlarmHistoryEntries, FakeDate, FakeErrorText);
    // The alarm code decides how the detail is read. For 38 it is shown in hex and looked up as a
    // driver alarm, 0x1F being number 31; for 6 it is a program number with two digits; for 14 a
    // step number; for 21 it is looked up in the Driver section. A detail of 0 leaves both
    // right-hand columns empty. An invalid date empties only the date column, and the row stays.
    const QStringList expect[] = {
        {"D45000.5", "038", "Application:38", "", ""},
        {"D45001.5", "038", "Application:38", "1F", "MR-J3Alarm:31"},
        {"", "006", "Application:6", "5", "Error Prg No.:05"},
        {"D45003.5", "014", "Application:14", "123", "Error Step No.:123"},
        {"D45004.5", "021", "Application:21", "9", "Driver:9"},
        {"D45005.5", "006", "Application:6", "", ""},
    };
    // Must be an ASSERT: the loop below indexes expect with the row number, and that array holds
    // six entries.
    ASSERT_EQ(rows.size(), 6);
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].Columns(), expect[i]) << i;

    // The newest entry empty: no rows.
    std::vector<STALARMHISTORY> none(kAlarmHistoryEntries);
    EXPECT_TRUE(AlarmRows(none.data(), kAlarmHistoryEntries, FakeDate, FakeErrorText).isEmpty());
}

TEST(AlarmRows, AmplifierEntriesWithoutTheEmptyMark)
{
    STM3JAALARM a {};
    // 0xFF marks an unused amplifier entry. Zero would not do, so value-initialising the record is
    // not enough to make it empty.
    for (auto &e : a.Entry)
        e.AlarmNumber = 0xFF;
    EXPECT_TRUE(AmpAlarmRows(a, FakeErrorText).isEmpty());
    // Filling entries 1 and 4 leaves unused ones before and between them. Both must still be
    // found, so the conversion has to skip an unused entry rather than stop at it.
    a.Entry[1] = {0x32, 1234};
    a.Entry[4] = {0x0A, 0};
    const QVector<TAmpAlarmRow> rows = AmpAlarmRows(a, FakeErrorText);
    ASSERT_EQ(rows.size(), 2);
    // The alarm number is shown in hex but passed to the text lookup as a number, so 0x32 appears
    // as "32" and is looked up as 50. The second value stays decimal, and its 0 is shown as "0"
    // and not left blank.
    EXPECT_EQ(rows[0].Columns(), (QStringList{"32", "1234", "MR-J3Alarm:50"}));
    EXPECT_EQ(rows[1].Columns(), (QStringList{"0A", "0", "MR-J3Alarm:10"}));
}

TEST(AlarmRows, CsvQuotesEveryFieldWithCommasAndCrLf)
{
    // Without any rows the caption line is still written, with its line end.
    EXPECT_EQ(ListCsv(AlarmColumnCaptions(), {}),
              QByteArray("\"Date\",\"Code\",\"Application alarm message\",\"Code\",\"Driver alarm message\"\r\n"));
    // The second field holds a comma and quotes: the comma needs no treatment inside a quoted
    // field, while each inner quote is doubled. The empty field still gets its pair of quotes, and
    // U+00C4 goes out as the UTF-8 bytes C3 84.
    const QByteArray csv = ListCsv({"A", "B"}, {{"2024/03/15 12:45:59", "Servo, \"hot\""}, {"", "\u00c4"}});
    EXPECT_EQ(csv, QByteArray("\"A\",\"B\"\r\n\"2024/03/15 12:45:59\",\"Servo, \"\"hot\"\"\"\r\n\"\",\"\xc3\x84\"\r\n"));
}

TEST(OperationHistoryRows, NewestFirstFourColumns)
{
    // The lines are given oldest first, so the result has to be turned round. The comma in "Tool,
    // setting" must not split the field, and the last line has two fields only, which are filled
    // up with empty ones to four.
    const QStringList lines = {
        "\"2024/01/01 10:00:00\",\"Program\",\"01\",\"Transmit\"",
        "\"2024/01/02 10:00:00\",\"Tool, setting\",\"--\",\"Clear\"",
        "\"2024/01/03 10:00:00\",\"Backup\"",
    };
    const QVector<QStringList> rows = OperationHistoryRows(lines);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QStringList{"2024/01/03 10:00:00", "Backup", "", ""}));
    EXPECT_EQ(rows[1], (QStringList{"2024/01/02 10:00:00", "Tool, setting", "--", "Clear"}));
    EXPECT_EQ(rows[2], (QStringList{"2024/01/01 10:00:00", "Program", "01", "Transmit"}));
    EXPECT_TRUE(OperationHistoryRows({}).isEmpty());
}

TEST(MaintenanceToolMcu, CountersReachTheToolThroughTheRealLink)
{
    CollectionRig rig(TRigOptions().Patient().Units({3}));
    ASSERT_TRUE(rig.started);
    rig.emu.Unit(3).WriteWords('R', 249, {3});
    // Uses the real counters instead of the fake, so the values pass through the relay protocol
    // into the emulated microcontroller and are read back from there.
    auto mcu = MakeToolMcuCounters(*rig.comms);
    EXPECT_TRUE(WriteToolMcuCounters(*rig.comms, *mcu, 3, 4711, 12.5f));
    // Each counter is spread over two items of the microcontroller; joined, they give twelve
    // digits with leading zeros. The distance is stored in thousandths, 12.5 as 12500.
    EXPECT_EQ(rig.emu.Unit(3).McuItem('J') + rig.emu.Unit(3).McuItem('K'), "000000004711");
    EXPECT_EQ(rig.emu.Unit(3).McuItem('L') + rig.emu.Unit(3).McuItem('M'), "000000012500");
    EXPECT_EQ(rig.emu.Unit(3).ReadWord('C', 425), 0) << "the link is off again";
}
