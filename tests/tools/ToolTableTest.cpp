// Tool tables and motor type files: the line rules (length, ";", comma text, case, the later line),
// the keys of both files, the search through sub-folders and its names, the motor file's failure,
// and the pick's results.
#include "TempFolder.h"
#include "ToolFields.h"
#include "ToolFile.h"
#include "ToolTable.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Every line here has the comma in column 18, so even a one-digit value gives 20 characters, the
// length at which the table test below still expects a line to be read. Keep the padding when
// adding keys. The Full_scale line must stay without effect, and the two resolution lines give the
// pulse count 2048 x 4 = 8192 that several tests expect.
const QByteArray kMotor = "Encoder_type     , 2\r\n"
                          "mag_pole_N       , 4\r\n"
                          "enc_offset       , -300\r\n"
                          "EEPROM_position  , 7\r\n"
                          "ratd_crnt_Q16    , 3.5\r\n"
                          "La_Q16           , 0.00125\r\n"
                          "enc_base_reso    , 2048\r\n"
                          "enc_magnify      , 4\r\n"
                          "Full_scale       , 999\r\n";   // not a motor key

class ToolTable : public ::testing::Test {
protected:
    // The tests name files relative to ToolTable, so "Sub/TYPE-A.tlst" lands in a sub-folder of
    // the temporary program folder.
    QString Table(const QString &name) const { return folder_.File(QStringLiteral("ToolTable/") + name); }
    // A failed ASSERT leaves only this helper: the test is marked as failed but its body runs on.
    void Put(const QString &name, const QByteArray &bytes) { ASSERT_TRUE(WriteBytes(Table(name), bytes)); }
    // googletest builds a new fixture for each test, so files put by one test are not seen by the
    // next.
    TempProgramFolder folder_;
};
}

// One table holds a line for each rule, and the checks after the single read tell which lines took
// effect. Lines for the same key depend on their order, so new lines must not repeat a key that is
// checked already.
TEST_F(ToolTable, LineRulesDecideWhatIsRead)
{
    Put(QStringLiteral("M1.mot"), kMotor);
    // CR LF, LF and CR line ends mixed.
    Put(QStringLiteral("T.tlst"),
        "Motor_type_file    , M1.mot\r\n"
        "Full_scale ,   50.00\n"                   // 20 characters: read
        "Full_scale,51\r\n"                         // 13 characters: skipped
        "Gear_rate ,   5.00\n"                     // 19 characters: skipped
        "Tool_type_name     , TYPE A\r"             // the blank ends the field
        "Model_number       , \"TYPE A\"\r\n"      // quoted stays whole
        ";Lead              , 5.00\r\n"             // a comment
        " ;CAL_alowance     , 5\r\n"                // read, but the key ";CAL_alowance" is unknown
        "full_scale         , 77\r\n"               // other case: ignored
        "acc_time           , 100\r\n"
        "acc_time           , 200\r\n"              // the later line wins
        "Lead               , abc\r\n"
        "CAL_voltage        , 0.29\r\n"
        "TrqInpMax          , 180\r\n"
        "Override_rate      , 50\r\n"               // not a tool table key
        "Encoder_Pulse      , 5\r\n"
        "LoadCorrectionA    , 0.123456\r\n"
        "LoadCorrectionB    , -0.5\r\n"
        "Motor_EEPROM_pos   , 3\r\n");
    STTOOLDATA t;
    // The record starts with a non-zero pattern in each byte. A field found as 0 later was
    // therefore cleared by the reader and did not just happen to be 0.
    std::memset(&t, 0x5A, sizeof t);
    QStringList bad;
    ASSERT_TRUE(ReadToolTableFile(Table(QStringLiteral("T.tlst")), t, &bad));
    // Three other values compete for this field: 51 from the short line, 77 from the lower-case
    // key and 999 from the motor file. Reading 50 rules out all of them.
    EXPECT_FLOAT_EQ(t.Full_scale, 50.0f);
    EXPECT_EQ(t.Gear_rate, 0.0f);
    EXPECT_EQ(ToolName(t.Tool_type_name), QStringLiteral("TYPE"));
    EXPECT_EQ(ToolName(t.Model_number), QStringLiteral("TYPE A"));
    EXPECT_EQ(t.Lead, 0);
    EXPECT_EQ(t.CAL_alowance, 0);
    EXPECT_EQ(t.acc_time, 200);
    // The value is kept in hundredths. In binary floating point 0.29 x 100 comes out just below
    // 29, so a conversion that only cut off the fraction would give 28.
    EXPECT_EQ(t.CAL_voltage, 29);
    EXPECT_FLOAT_EQ(t.TrqInpMax, 180.0f);
    EXPECT_EQ(t.Override_rate, 0);
    EXPECT_EQ(t.LoadCorrectionA[0], 0) << "digits that do not fit read as 0";
    // A value that cannot be held does not make the read fail; its key goes into the optional list
    // instead. The text "abc" for Lead also reads as 0 but is not listed.
    EXPECT_EQ(bad, QStringList{QStringLiteral("LoadCorrectionA")});
    // A correction coefficient is a pair of integers, the digits and the number of decimals: -0.5
    // becomes -5 with 1 decimal.
    EXPECT_EQ(t.LoadCorrectionB[0], -5);
    EXPECT_EQ(t.LoadCorrectionB[1], 1);
    // The motor part from the motor file; its EEPROM position replaces the table's.
    EXPECT_EQ(t.Motor_EEPROM_pos, 7);
    EXPECT_EQ(t.Encoder_type, 2);
    EXPECT_EQ(t.enc_offset, -300);
    EXPECT_FLOAT_EQ(t.ratd_crnt_Q16, 3.5f);
    EXPECT_FLOAT_EQ(t.La_Q16, 0.00125f);
    EXPECT_EQ(t.Encoder_Pulse, 8192) << "2,048 x 4, computed";
    // Reserved fields have no key in either file, so only the clearing of the whole record can
    // have removed the pattern from them.
    EXPECT_EQ(t.ToolReserved[0], 0);
    EXPECT_EQ(t.MotorReserved, 0);
}

// Failure does not mean an untouched record here: the reader returns false and still hands over
// what the table gave, with the motor part at 0.
TEST_F(ToolTable, MissingMotorFileClearsTheMotorPartAndFails)
{
    // Two ways to have no motor file: the table names one that does not exist, or it has no
    // Motor_type_file line at all.
    for (const QByteArray &motorLine : {QByteArray("Motor_type_file    , NONE.mot\r\n"), QByteArray()}) {
        // The enc_base_reso line is a motor key placed in the table. It must not survive as 2048,
        // or the record would mix a motor value into a cleared motor part.
        Put(QStringLiteral("T.tlst"), motorLine + "Full_scale         , 50\r\nenc_base_reso      , 2048\r\n");
        STTOOLDATA t;
        std::memset(&t, 0x5A, sizeof t);
        EXPECT_FALSE(ReadToolTableFile(Table(QStringLiteral("T.tlst")), t)) << motorLine.constData();
        EXPECT_FLOAT_EQ(t.Full_scale, 50.0f) << "the table's values stay";
        EXPECT_EQ(t.enc_base_reso, 0);
        EXPECT_EQ(t.Encoder_Pulse, 0);
        EXPECT_EQ(t.Encoder_type, 0);
    }
    STTOOLDATA t;
    std::memset(&t, 0x5A, sizeof t);
    EXPECT_FALSE(ReadToolTableFile(Table(QStringLiteral("none.tlst")), t));
    EXPECT_EQ(t.Gear_rate, 0.0f) << "an unreadable table gives a cleared record";
}

// The files are added step by step and stay, so each later search runs against all earlier ones.
// The order of the blocks matters: TYPE-A is first found in Sub and later in the root.
TEST_F(ToolTable, SearchFindsSubFoldersNamesThemAndPrefersDirectAndExactFiles)
{
    const QString root = folder_.File(QStringLiteral("ToolTable"));
    // The content is no valid table, which shows that the search goes by the file name alone.
    Put(QStringLiteral("Sub/TYPE-A.tlst"), "x");
    QString name;
    ASSERT_TRUE(FindToolTableFile(root, QStringLiteral("TYPE-A"), name));
    EXPECT_EQ(name, QStringLiteral("Sub/TYPE-A.tlst"));

    // B2 is made before A1 and its file lies less deep, so neither creation order nor depth can
    // explain the expected result.
    Put(QStringLiteral("B2/TYPE-B.tlst"), "x");
    Put(QStringLiteral("A1/Deep/TYPE-B.tlst"), "x");
    Put(QStringLiteral(".hidden/TYPE-C.tlst"), "x");
    ASSERT_TRUE(FindToolTableFile(root, QStringLiteral("TYPE-B"), name));
    EXPECT_EQ(name, QStringLiteral("A1/Deep/TYPE-B.tlst")) << "sub-folders in name order, depth first";
    EXPECT_FALSE(FindToolTableFile(root, QStringLiteral("TYPE-C"), name)) << "folders starting with . are left out";

    Put(QStringLiteral("TYPE-A.tlst"), "x");
    ASSERT_TRUE(FindToolTableFile(root, QStringLiteral("TYPE-A"), name));
    EXPECT_EQ(name, QStringLiteral("TYPE-A.tlst")) << "the direct file wins";

    Put(QStringLiteral("type-d.tlst"), "x");
    ASSERT_TRUE(FindToolTableFile(root, QStringLiteral("TYPE-D"), name));
    EXPECT_EQ(name, QStringLiteral("type-d.tlst")) << "without regard to case when nothing matches exactly";
    // The variant type-d.tlst in the root is still there, so an exact spelling counts for more
    // than lying directly in the folder.
    Put(QStringLiteral("Z/TYPE-D.tlst"), "x");
    ASSERT_TRUE(FindToolTableFile(root, QStringLiteral("TYPE-D"), name));
    EXPECT_EQ(name, QStringLiteral("Z/TYPE-D.tlst")) << "an exact name anywhere wins over a case variant";

    EXPECT_FALSE(FindToolTableFile(root, QStringLiteral("NONE"), name));
    // The path does lead to an existing table, so the refusal comes from the path parts in the
    // name and not from a missing file.
    EXPECT_FALSE(FindToolTableFile(root, QStringLiteral("../ToolTable/TYPE-A"), name));
    EXPECT_FALSE(FindToolTableFile(root, QString(), name));
}

TEST_F(ToolTable, LoadToolTableReadsTheTableOfATypeOrLeavesTheRecord)
{
    Put(QStringLiteral("M1.mot"), kMotor);
    // The table lies in Sub but its motor file lies in ToolTable itself, and the read must still
    // find it.
    Put(QStringLiteral("Sub/TYPE-A.tlst"), "Motor_type_file    , M1.mot\r\nMaxmum_stroke      , 120.5\r\n");
    STTOOLDATA t;
    ASSERT_TRUE(LoadToolTable(QStringLiteral("TYPE-A"), t));
    EXPECT_FLOAT_EQ(t.Maxmum_stroke, 120.5f);
    EXPECT_EQ(t.Encoder_Pulse, 8192);

    std::memset(&t, 0x5A, sizeof t);
    // The byte comparison with this copy notices a write to any field, including a clearing.
    // ReadToolTableFile differs: it clears the record when the table cannot be read.
    const STTOOLDATA before = t;
    EXPECT_FALSE(LoadToolTable(QStringLiteral("TYPE-X"), t));
    EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0);
}

// The results are 1 for no file chosen, 2 for a table that cannot be read completely and 0 for a
// table taken over. With 1 and 2 the caller's name and record keep their values.
TEST_F(ToolTable, SelectToolTableReportsItsThreeResults)
{
    Put(QStringLiteral("M1.mot"), kMotor);
    Put(QStringLiteral("Sub/TYPE-A.tlst"), "Motor_type_file    , M1.mot\r\nLead               , 5\r\n");
    Put(QStringLiteral("BAD.tlst"), "Lead               , 5\r\n");   // no motor file
    const QString outside = folder_.File(QStringLiteral("Elsewhere/TYPE-A.tlst"));
    ASSERT_TRUE(WriteBytes(outside, "Motor_type_file    , M1.mot\r\nLead               , 6\r\n"));
    QString answer;
    QString started;
    ToolTableDialogSeam() = [&](const QString &start) {
        started = start;
        return answer;
    };
    QString name = QStringLiteral("kept");
    STTOOLDATA t{};
    t.Lead = 1;

    // The answer is still empty, which stands for a cancelled dialog.
    EXPECT_EQ(SelectToolTable(&name, &t), 1);
    EXPECT_EQ(started, folder_.File(QStringLiteral("ToolTable")));
    EXPECT_EQ(name, QStringLiteral("kept"));

    answer = folder_.File(QStringLiteral("ToolTable/BAD.tlst"));
    // Lead in BAD.tlst is 5 and would read as 500. The record keeps its 1, so a partly read table
    // does not reach the caller.
    EXPECT_EQ(SelectToolTable(&name, &t), 2);
    EXPECT_EQ(name, QStringLiteral("kept"));
    EXPECT_EQ(t.Lead, 1);

    answer = folder_.File(QStringLiteral("ToolTable/Sub/TYPE-A.tlst"));
    EXPECT_EQ(SelectToolTable(&name, &t), 0);
    EXPECT_EQ(name, QStringLiteral("Sub/TYPE-A.tlst"));
    // Lead is held in hundredths: the text 5 becomes 500.
    EXPECT_EQ(t.Lead, 500);

    answer = outside;
    // The record may be null when only the name is wanted. A file outside ToolTable has no
    // relative name, so the name becomes "0".
    EXPECT_EQ(SelectToolTable(&name, nullptr), 0);
    EXPECT_EQ(name, QStringLiteral("0"));
    // The name is what follows the ToolTable folder, with backslashes turned into forward slashes,
    // and the folder need not be the one of this test.
    EXPECT_EQ(ToolTableName(QStringLiteral("C:\\VMK\\ToolTable\\Sub\\TYPE-A.tlst")), QStringLiteral("Sub/TYPE-A.tlst"));
    ToolTableDialogSeam() = nullptr;
}
