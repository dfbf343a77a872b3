// The tool record's field table and the tool file: values as the file holds them, the scaled and
// nudged integers, texts, the coefficients' decimal text (with digits that do not fit refused),
// foreign lines kept, and texts that are no number, not finite or beyond every range read as 0.
#include "IniFile.h"
#include "TempFolder.h"
#include "ToolFields.h"
#include "ToolFile.h"
#include "ToolTestSupport.h"

#include <QSet>

#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>

namespace {
// Checks the table that describes the tool record's fields, and the text file that stores the
// record. The tests either write file bytes to a temporary folder and compare the fields read from
// them, or write a record and inspect the resulting bytes. DtlWith builds a small file with the
// four section headers and puts the given lines under the first, so those lines must end in a line
// break or the next header would join them. Several tests fill the record with junk before
// reading, so that a field the reader fails to set shows up. Scaled fields are compared as the
// integers the record stores, not as the decimals in the file.
QByteArray DtlWith(const QByteArray &toolLines)
{
    return "[Tool parametor]\r\n" + toolLines + "[Basic parametor]\r\n[Gain parametor]\r\n[Motor parameter]\r\n";
}
}

// Walks the table once and marks the bytes each field claims in a map as long as the record, which
// the reserved words are then looked up in.
TEST(ToolFields, TableCoversEveryNamedByteOnceAndNoReservedWord)
{
    // Every byte of the record belongs to at most one named field; the reserved words to none.
    QByteArray owner(sizeof(STTOOLDATA), 0);
    QSet<QString> names;
    for (const TToolField *f = ToolFieldsBegin(); f != ToolFieldsEnd(); ++f) {
        // Texts take 16 bytes, the two 16-bit types 2, and what remains 4. A new type of another
        // width must be added here.
        const int size = f->type == TToolType::Text ? 16 : f->type == TToolType::U16 || f->type == TToolType::I16 ? 2 : 4;
        for (int b = f->offset; b < f->offset + size; ++b) {
            // A byte already marked means two fields overlap; the message names the later one.
            ASSERT_EQ(owner[b], 0) << f->name;
            owner[b] = 1;
        }
        // FindToolField looks fields up by name, so a duplicate would make the result ambiguous.
        EXPECT_FALSE(names.contains(QLatin1String(f->name)));
        names.insert(QLatin1String(f->name));
        // The first entry has no predecessor to compare with.
        if (f != ToolFieldsBegin()) {
            EXPECT_LT((f - 1)->offset, f->offset) << "record order";
        }
    }
    const size_t reserved[] = {offsetof(STTOOLDATA, ToolReserved), offsetof(STTOOLDATA, BasicReserved1),
                               offsetof(STTOOLDATA, BasicReserved2), offsetof(STTOOLDATA, GainReserved1),
                               offsetof(STTOOLDATA, GainReserved2), offsetof(STTOOLDATA, MotorReserved)};
    for (size_t r : reserved)
        EXPECT_EQ(owner[int(r)], 0) << r;
    // 29 + 5 + 20 + 12 viewed rows, each grid row once.
    int rows[4] = {};
    for (const TToolField *f = ToolFieldsBegin(); f != ToolFieldsEnd(); ++f) {
        if (f->viewGrid >= 0) {
            EXPECT_EQ(f->viewRow, rows[f->viewGrid]) << f->name;
            ++rows[f->viewGrid];
        }
    }
    EXPECT_EQ(rows[0], 29);
    EXPECT_EQ(rows[1], 5);
    EXPECT_EQ(rows[2], 20);
    EXPECT_EQ(rows[3], 12);
}

TEST(ToolFile, ValuesAreReadAsTheFileHoldsThem)
{
    TempProgramFolder folder;
    const QString path = folder.File(QStringLiteral("t.dtl"));
    // Decimals are scaled, nudged and cut, not rounded: 0.29 * 100 is slightly below 29 in binary
    // and would be cut to 28 without the nudge, while -1.005 * 100 is about -100.5 and gives -100.
    // Override_rate counts tenths, so -3276.8 gives -32768, the lowest 16-bit value. An integer
    // too wide for its field keeps its low bits: 70000 - 65536 = 4464.
    const struct {
        const char *line;
        const char *field;
        double expected;
    } cases[] = {
        {"CAL_voltage=0.29", "CAL_voltage", 29},            // nudged: not 28
        {"Full_scale_out=-1.005", "Full_scale_out", -100},  // the nudge takes the sign
        {"Override_rate=100.00", "Override_rate", 1000},
        {"TrqCoef=1.25", "TrqCoef", 125},
        {"Lead=2.5", "Lead", 250},
        {"CAL_voltage=1e999", "CAL_voltage", 0},             // not finite
        {"CAL_voltage=nan", "CAL_voltage", 0},
        {"Lead=abc", "Lead", 0},
        {"Lead=1e300", "Lead", 0},                           // beyond every integer
        {"Full_scale=3e39", "Full_scale", 0},                // beyond a float
        {"Full_scale=inf", "Full_scale", 0},
        {"Full_scale=12.5", "Full_scale", 12.5},
        {"acc_time=70000", "acc_time", 70000 - 65536},       // the field's width
        {"acc_time=1.5", "acc_time", 0},                     // no integer
        {"acc_time=99999999999999999999", "acc_time", 0},    // beyond 64 bits
        {"Encoder_Pulse=-8192", "Encoder_Pulse", -8192},
        {"Override_rate=-3276.8", "Override_rate", -32768},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(WriteBytes(path, DtlWith(QByteArray(c.line) + "\r\n")));
        STTOOLDATA t;
        // Many cases expect 0, so the record must not start as zeros, or a field the reader
        // skipped would pass.
        std::memset(&t, 0x5A, sizeof t);
        ASSERT_TRUE(ReadToolFile(path, t));
        EXPECT_DOUBLE_EQ(ToolFieldNumber(t, *FindToolField(QLatin1String(c.field))), c.expected) << c.line;
    }
}

TEST(ToolFile, RoundTripKeepsTheWrittenPrecisionAndForeignLines)
{
    TempProgramFolder folder;
    const QString path = folder.File(QStringLiteral("t.dtl"));
    // The file exists beforehand with a comment, a foreign key, a foreign section and an old Lead.
    // Writing must replace Lead=9 with 5.00 and leave the foreign lines.
    ASSERT_TRUE(WriteBytes(path, "; made by hand\r\n[Tool parametor]\r\nOwnKey=kept\r\nLead=9\r\n[Notes]\r\nA=1\r\n"));
    STTOOLDATA t = SampleToolRecord();
    // These three values have more digits than the file keeps; they come back as 1.23, 13 and
    // 0.00123.
    t.Gear_rate = 1.23456f;
    t.orgn_spd_Q16 = 12.6f;
    t.La_Q16 = 0.0012345678f;
    // Non-zero on purpose: if reserved words were written to the file, they would come back as
    // something other than 0 below.
    std::memset(t.ToolReserved, 0x77, sizeof t.ToolReserved);
    ASSERT_TRUE(WriteToolFile(path, t));

    const QByteArray text = ReadBytes(path);
    EXPECT_TRUE(text.startsWith("; made by hand\r\n"));
    EXPECT_TRUE(text.contains("OwnKey=kept\r\n"));
    EXPECT_TRUE(text.contains("[Notes]\r\nA=1"));
    EXPECT_TRUE(text.contains("Override_rate=100.00\r\n"));
    EXPECT_TRUE(text.contains("Lead=5.00\r\n"));
    EXPECT_TRUE(text.contains("LoadCorrectionA=0.000123\r\n"));
    EXPECT_TRUE(text.contains("LoadCorrectionB=-0.5\r\n"));
    EXPECT_TRUE(text.contains("LoadCorrectionC=12\r\n"));
    EXPECT_TRUE(text.contains("[Motor parameter]"));
    EXPECT_FALSE(text.contains("Reserved"));
    // Keys in record order within their section.
    EXPECT_LT(text.indexOf("Full_scale="), text.indexOf("Gear_rate="));
    EXPECT_LT(text.indexOf("SoftServoOffTime="), text.indexOf("[Motor parameter]"));

    STTOOLDATA back;
    ASSERT_TRUE(ReadToolFile(path, back));
    EXPECT_FLOAT_EQ(back.Gear_rate, 1.23f);
    EXPECT_FLOAT_EQ(back.orgn_spd_Q16, 13.0f);
    EXPECT_FLOAT_EQ(back.La_Q16, 0.00123f);
    EXPECT_EQ(back.ToolReserved[0], 0) << "reserved words are not in files";
    // The three shortened values were checked above, so they are copied over. What is left must
    // match the sample byte for byte, reserved words included.
    STTOOLDATA expected = SampleToolRecord();
    expected.Gear_rate = back.Gear_rate;
    expected.orgn_spd_Q16 = back.orgn_spd_Q16;
    expected.La_Q16 = back.La_Q16;
    EXPECT_EQ(std::memcmp(&back, &expected, sizeof back), 0);
}

TEST(ToolFile, TextsAreCutTo16BytesAndAFullNameHasNoTerminator)
{
    TempProgramFolder folder;
    const QString path = folder.File(QStringLiteral("t.dtl"));
    // The first name fills its 16 bytes exactly; the second has 19 letters, A to S, and loses the
    // last three.
    ASSERT_TRUE(WriteBytes(path, DtlWith("Tool_type_name=ABCDEFGHIJKLMNOP\r\nMotor_type_name=ABCDEFGHIJKLMNOPQRS\r\n")));
    STTOOLDATA t;
    ASSERT_TRUE(ReadToolFile(path, t));
    // Compared by length, since a full name has no closing zero byte and a string compare would
    // run on into the next field.
    EXPECT_EQ(std::memcmp(t.Tool_type_name, "ABCDEFGHIJKLMNOP", 16), 0);
    EXPECT_EQ(t.Motor_type_name[15], 'P');
    EXPECT_EQ(t.Model_number[0], 0) << "the field after is not touched by the name";
    // Writing must stop at 16 bytes for the same reason, or the following field would be appended
    // to the name.
    ASSERT_TRUE(WriteToolFile(path, t));
    EXPECT_TRUE(ReadBytes(path).contains("Tool_type_name=ABCDEFGHIJKLMNOP\r\n"));
    EXPECT_TRUE(ReadBytes(path).contains("Motor_type_name=ABCDEFGHIJKLMNOP\r\n"));
}

TEST(ToolFile, MissingFileReadsAsZerosAndUnwritableFileIsLeft)
{
    TempProgramFolder folder;
    STTOOLDATA t;
    std::memset(&t, 0x5A, sizeof t);
    // A missing file is no error for the reader: it returns true and sets the record to zeros,
    // replacing the junk. Callers who need to know that the file exists must ask ToolFileProblem.
    EXPECT_TRUE(ReadToolFile(folder.File(QStringLiteral("none.dtl")), t));
    EXPECT_EQ(t.Full_scale, 0.0f);
    EXPECT_EQ(t.Tool_type_name[0], 0);
    EXPECT_EQ(t.i_Smax_Q16_if, 0.0f);
    // The parent folder does not exist, so the file cannot be created, and the writer has to
    // report that.
    EXPECT_FALSE(WriteToolFile(folder.File(QStringLiteral("no/such/folder/t.dtl")), SampleToolRecord()));
}

TEST(ToolFile, DecimalTextBothWaysAndDigitsThatDoNotFitAreRefused)
{
    // The value is digits divided by ten to the power of decimals, so -0.5 is -5 with 1 decimal.
    // Digits must fit 16 signed bits, which is why -3.2768 passes and -3.2769 does not.
    const struct {
        const char *text;
        bool ok;
        int16_t digits, decimals;
        const char *built;   // the text built back
    } cases[] = {
        {"1.25", true, 125, 2, "1.25"},
        {"-0.5", true, -5, 1, "-0.5"},
        {"12", true, 12, 0, "12"},
        {"0.000123", true, 123, 6, "0.000123"},
        {"-3.2768", true, -32768, 4, "-3.2768"},
        {"3.2767", true, 32767, 4, "3.2767"},
        {"0.123456", false, 0, 0, "0"},      // 123456 digits kept their low bits once (-7616)
        {"-3.2769", false, 0, 0, "0"},
        {"1.0000000000000000", false, 0, 0, "0"},   // 16 decimals
        {"abc", false, 0, 0, "0"},
        {"1.2.3", false, 0, 0, "0"},
    };
    for (const auto &c : cases) {
        QString text = QLatin1String(c.text);
        // Starts at 99 so that a refused text is seen to set both numbers to 0, not merely to
        // leave them.
        int16_t digits = 99, decimals = 99;
        // The third argument picks the direction: 0 splits the text into the two numbers, 1 builds
        // the text from them.
        EXPECT_EQ(ConvertDecimalText(text, digits, 0, decimals), c.ok) << c.text;
        EXPECT_EQ(digits, c.digits) << c.text;
        EXPECT_EQ(decimals, c.decimals) << c.text;
        QString built;
        // Runs for refused texts too: their 0 and 0 build "0".
        ConvertDecimalText(built, digits, 1, decimals);
        EXPECT_EQ(built, QLatin1String(c.built)) << c.text;
    }
    QString text;
    // From here the limits on decimals are tested when building: 16 and -1 are refused, 15 is
    // accepted.
    int16_t digits = 5, decimals = 16;
    EXPECT_FALSE(ConvertDecimalText(text, digits, 1, decimals));
    decimals = -1;
    EXPECT_FALSE(ConvertDecimalText(text, digits, 1, decimals));
    digits = -32768;
    decimals = 15;
    ASSERT_TRUE(ConvertDecimalText(text, digits, 1, decimals));
    // With 15 decimals the five digits of 32768 are padded with ten zeros after the point.
    EXPECT_EQ(text, QStringLiteral("-0.000000000032768"));
}

TEST(ToolFile, CoefficientThatDoesNotFitReadsAsZeroAndIsNamed)
{
    TempProgramFolder folder;
    const QString path = folder.File(QStringLiteral("t.dtl"));
    ASSERT_TRUE(WriteBytes(path, DtlWith("LoadCorrectionA=0.123456\r\nLoadCorrectionB=0.5\r\nLoadCorrectionC=\r\n")));
    STTOOLDATA t;
    QStringList bad;
    ASSERT_TRUE(ReadToolFile(path, t, &bad));
    // Element 0 holds the digits and element 1 the decimals; a refused text clears both.
    EXPECT_EQ(t.LoadCorrectionA[0], 0);
    EXPECT_EQ(t.LoadCorrectionA[1], 0);
    EXPECT_EQ(t.LoadCorrectionB[0], 5);
    // The read still returns true, so the list is how a caller learns that a coefficient was
    // dropped.
    EXPECT_EQ(bad, QStringList{QStringLiteral("LoadCorrectionA")}) << "an empty value is no fault";
}

TEST(ToolFields, ShownValuesFollowTheirFormats)
{
    STTOOLDATA t = SampleToolRecord();
    // The caller supplies the load and stroke formats, two decimals unless a check passes its own.
    // Fields such as Gear_rate and Override_rate keep their own formats.
    auto shown = [&](const char *name, const QString &load = QStringLiteral("%1.2f"),
                     const QString &stroke = QStringLiteral("%1.2f")) {
        return ToolFieldShown(t, *FindToolField(QLatin1String(name)), load, stroke);
    };
    EXPECT_EQ(shown("Lead"), QStringLiteral("5.00"));
    // Lead follows the stroke format, so the empty load format does not matter here.
    EXPECT_EQ(shown("Lead", {}, QStringLiteral("%1.3f")), QStringLiteral("5.000"));
    EXPECT_EQ(shown("Override_rate"), QStringLiteral("100.0"));
    EXPECT_EQ(shown("Full_scale", QStringLiteral("%1.1f")), QStringLiteral("200.5"));
    // In printf, %n writes to memory instead of printing, so the format is rejected and the value
    // appears with two decimals.
    EXPECT_EQ(shown("Full_scale", QStringLiteral("%n")), QStringLiteral("200.50")) << "an unsafe format is not used";
    EXPECT_EQ(shown("Gear_rate"), QStringLiteral("1.250"));
    EXPECT_EQ(shown("Ke_Q16"), QStringLiteral("0.1250"));
    EXPECT_EQ(shown("enc_offset"), QStringLiteral("-300"));
    EXPECT_EQ(shown("itg_pos_lmt"), QStringLiteral("-100000"));
    EXPECT_EQ(shown("Model_number"), QStringLiteral("MDL 123"));
}

// What stands between a file and a unit: every file that is not a tool file is named with its
// reason; a file the program wrote passes.
TEST(ToolFile, ProblemNamesWhyAFileIsNoToolFileToSend)
{
    TempProgramFolder folder;
    const QString good = folder.File(QStringLiteral("good.dtl"));
    ASSERT_TRUE(WriteToolFile(good, SampleToolRecord()));
    const QByteArray written = ReadBytes(good);
    QByteArray noType = written;
    // Keeps the key and empties its value, to show that a present but blank type name is refused
    // as well.
    noType.replace(QByteArray("Tool_type_name=") + QByteArray(SampleToolRecord().Tool_type_name), "Tool_type_name=");
    QByteArray notNumber = written;
    // Puts letters before the old number. ReadToolFile would take such text as 0, so this check is
    // what keeps that 0 from being sent.
    notNumber.replace("acc_time=", "acc_time=fast");
    QByteArray missing = written;
    // The misspelt key counts as a foreign line, so the problem named is the missing Lead.
    missing.replace("Lead=", "Leed=");
    struct Case { const char *name; QByteArray bytes; const char *problem; };
    const Case cases[] = {
        {"empty.dtl", QByteArray(), "empty"},
        {"zeros.dtl", QByteArray(2048, '\0'), "names no tool type (not a tool file)"},
        {"big.dtl", QByteArray(int(kToolFileMaxBytes) + 1, 'x'), "too large (1048577 bytes, at most 1048576)"},
        {"notype.dtl", noType, "names no tool type (not a tool file)"},
        {"missing.dtl", missing, "keys missing: Lead"},
        {"nan.dtl", notNumber, "not a number: acc_time"},
    };
    // An empty text means no problem was found.
    EXPECT_EQ(ToolFileProblem(good), QString());
    for (const Case &c : cases) {
        const QString path = folder.File(QLatin1String(c.name));
        ASSERT_TRUE(WriteBytes(path, c.bytes)) << c.name;
        // The whole message is compared, so the sizes count too: the limit of 1048576 plus one
        // byte gives 1048577.
        EXPECT_EQ(ToolFileProblem(path), QLatin1String(c.problem)) << c.name;
    }
    EXPECT_EQ(ToolFileProblem(folder.File(QStringLiteral("none.dtl"))), QStringLiteral("no such file"));
    EXPECT_EQ(ToolFileProblem(folder.Path()), QStringLiteral("not a regular file"));
    const QString fifo = folder.File(QStringLiteral("fifo.dtl"));
    // Opening a FIFO to read normally blocks until a writer appears, so the file's kind has to be
    // checked before it is opened, or this test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(ToolFileProblem(fifo), QStringLiteral("not a regular file")) << "not \"no such file\"";
}
