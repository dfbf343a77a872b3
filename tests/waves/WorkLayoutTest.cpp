// The work monitor's layout file and markers without a screen: reading .dws files, which marker
// takes a result, the colour a result's flags give, the serial refresh, centring, the editor's
// record round trip, adding past the 32nd marker and dragging.
#include "ProgramFolder.h"
#include "TempFolder.h"
#include "WorkLayout.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Starts from an all-zero record and copies at most one byte less than the field, so Serial_No and
// Work_Pos stay zero-terminated however long the argument is. A test that needs a completely full
// field overwrites it with memset afterwards.
VMKNUME Result(int unit, int program, int16_t judge, const char *serial = "", const char *wp = "")
{
    VMKNUME r {};
    r.Spindle = unit;
    r.Program = program;
    r.Judge = judge;
    std::strncpy(r.Serial_No, serial, sizeof r.Serial_No - 1);
    std::strncpy(r.Work_Pos, wp, sizeof r.Work_Pos - 1);
    return r;
}

// The zeroed record leaves Used at 0 in every entry, so a marker exists only after Place() has
// filled its entry.
STWORKSETTING Layout(int style = 0)
{
    STWORKSETTING ws {};
    ws.DisplayType = style;
    return ws;
}

// Copies at most 15 bytes of the name and adds no terminator of its own for a longer one, so the
// byte after them must already be zero, as Layout() leaves it. The index i is not checked and must
// be below WORK_MARKERS.
void Place(STWORKSETTING &ws, int i, int sno, int prg, const char *name, int x, int y)
{
    STWORKENTRY &e = ws.Entry[i];
    e.SNo = sno;
    e.PrgNo = prg;
    std::strncpy(e.PosName, name, 15);
    e.X = x;
    e.Y = y;
    e.Used = 1;
}

// WriteOnly truncates an existing file, and the QFile destructor closes it on return, so the
// caller can read the bytes straight away. A failed ASSERT here leaves only this helper; the
// calling test runs on.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(WorkSettingFile, ReadsTheFirst1544BytesAndRefusesLess)
{
    TempProgramFolder folder;
    STWORKSETTING ws = Layout(1);
    std::strcpy(ws.BitmapPath, "C:\\pics\\work.bmp");
    ws.Stretch = 1;
    Place(ws, 0, 3, 5, "POS3", -12, 400);
    // The byte array is a copy of the record as it lies in memory. The three lengths build on its
    // 1544 bytes: left(1543) drops the last one, and 456 extra bytes give a 2000-byte file whose
    // tail must be ignored.
    const QByteArray image(reinterpret_cast<const char *>(&ws), sizeof ws);

    struct Case { const char *name; QByteArray bytes; bool ok; };
    const Case cases[] = {
        {"short.dws", image.left(1543), false},
        {"exact.dws", image, true},
        {"long.dws", image + QByteArray(456, 'x'), true},
    };
    for (const Case &c : cases) {
        const QString path = folder.File(QString::fromLatin1(c.name));
        WriteBytes(path, c.bytes);
        STWORKSETTING read {};
        read.Stretch = 77;     // an untouched record shows a refused read left it alone
        EXPECT_EQ(LoadWorkSetting(path, read), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(read.Stretch, 77) << c.name;
            continue;
        }
        // The record holds the path with backslashes, and WorkBitmapPath() hands it out with
        // forward slashes.
        EXPECT_EQ(WorkBitmapPath(read), QStringLiteral("C:/pics/work.bmp")) << c.name;
        EXPECT_EQ(read.Stretch, 1);
        EXPECT_EQ(read.DisplayType, 1);
        EXPECT_EQ(read.Entry[0].X, -12);     // negative coordinates kept
        EXPECT_EQ(read.Entry[0].Y, 400);
    }
    // A file that does not exist is reported in the same way as one that is too short: by false.
    STWORKSETTING none {};
    EXPECT_FALSE(LoadWorkSetting(folder.File(QStringLiteral("missing.dws")), none));
}

TEST(WorkSettingFile, SaveWritesTheImageAndNeverShortensTheFile)
{
    TempProgramFolder folder;
    const QString path = folder.File(QStringLiteral("a.dws"));
    // The old file is 456 bytes longer than the record and filled with 0x7f, so both a truncation
    // and an overwritten tail would show.
    WriteBytes(path, QByteArray(2000, '\x7f'));
    STWORKSETTING ws = Layout();
    // Entry 31 is the last one, which puts non-zero data near the end of the table that the memcmp
    // below compares.
    Place(ws, 31, 32, 0, "", 600, 300);
    ASSERT_TRUE(SaveWorkSetting(path, ws));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // This must be an ASSERT: with a shorter file the memcmp and at(1544) below would read outside
    // the array.
    ASSERT_EQ(bytes.size(), 2000);
    EXPECT_EQ(std::memcmp(bytes.constData(), &ws, sizeof ws), 0);
    EXPECT_EQ(bytes.at(1544), '\x7f');

    // The longest path accepted is 255 one-byte characters; one more is refused by the return
    // value instead of being cut.
    EXPECT_FALSE(SetWorkBitmapPath(ws, QString(256, QLatin1Char('a'))));
    EXPECT_TRUE(SetWorkBitmapPath(ws, QString(255, QLatin1Char('a'))));
    EXPECT_EQ(WorkBitmapPath(ws).size(), 255);
}

TEST(WorkMarkers, UnusedEntriesStayHiddenAndNeverMatch)
{
    // Entry 2 is the only one in use. Update() answers with a bit mask by entry index, a bit being
    // set where the marker's state changed, so 1u << 2 (4) means that entry 2 alone took a new
    // colour.
    STWORKSETTING ws = Layout();
    Place(ws, 2, 3, 0, "", 10, 10);
    TWorkMarkerBoard board;
    board.Apply(ws);
    for (int i = 0; i < WORK_MARKERS; ++i)
        EXPECT_EQ(board.At(i).Key.Shown, i == 2) << i;
    // A hidden marker keyed like the result still takes nothing.
    SetMarkerKey(board.At(5).Key, 3, 0, QString());
    EXPECT_EQ(board.Update(Result(3, 1, JUDGE_FLAG_OK), false), 1u << 2);
    EXPECT_EQ(board.At(5).LastResult.Spindle, 0);
    EXPECT_EQ(board.At(2).LastResult.Spindle, 3);
}

TEST(WorkMarkers, MatchRule)
{
    // Style 0 compares the unit, and the program unless the marker's program is 0, which takes
    // any. Style 1 compares the work position name alone: the marker has unit 0 here and still
    // takes a result of unit 9.
    struct Case { int style, sno, prg; const char *name; VMKNUME r; bool match; };
    const Case cases[] = {
        {0, 3, 0, "", Result(3, 1, 4), true},
        {0, 3, 0, "", Result(3, 31, 4), true},
        {0, 3, 5, "", Result(3, 5, 4), true},
        {0, 3, 5, "", Result(3, 6, 4), false},
        {0, 3, 0, "", Result(4, 1, 4), false},
        {1, 0, 0, "POS1", Result(9, 1, 4, "", "POS1"), true},
        {1, 0, 0, "POS1", Result(9, 1, 4, "", "POS1    "), true},    // units fill with blanks
        {1, 0, 0, "POS1", Result(9, 1, 4, "", "pos1"), false},        // letter case counts
        {1, 0, 0, "POS1", Result(9, 1, 4, "", "POS12"), false},
        {1, 0, 0, "POS1", Result(9, 1, 4, "", " POS1"), false},
    };
    for (const Case &c : cases) {
        // The key is built without a board, so the style and the shown flag have to be set by
        // hand. SetMarkerKey() does not make a marker visible, and a hidden one would fail every
        // case that expects a match.
        TWorkMarkerKey k;
        SetMarkerKey(k, c.sno, c.prg, QString::fromLatin1(c.name));
        k.Style = c.style;
        k.Shown = true;
        EXPECT_EQ(MarkerMatches(k, c.r), c.match) << c.style << " " << c.prg << " " << c.r.Program << " " << c.r.Work_Pos;
    }
    // A full 16-byte work position without its zero is read within its field.
    VMKNUME full = Result(1, 1, 4);
    // Overwrites the terminating zero that Result() left, so a plain C string read would run on
    // into whatever follows the field.
    std::memset(full.Work_Pos, 'A', sizeof full.Work_Pos);
    TWorkMarkerKey k;
    SetMarkerKey(k, 0, 0, QStringLiteral("AAAAAAAAAAAAAAAA"));
    k.Style = 1;
    k.Shown = true;
    EXPECT_FALSE(MarkerMatches(k, full));    // the marker's name holds 15 bytes at most
}

TEST(WorkMarkers, FlagsGiveTheRankedState)
{
    // Bits 1 and 2 rank first and give alarm, then bit 4 gives OK, then bit 8 gives NG. So 12 (4 +
    // 8) is OK, 10 (2 + 8) is alarm, and 0x108 is NG because 0x100 counts for nothing. -1 means
    // that the flags name no state.
    struct Case { int flags, state; };
    const Case cases[] = {
        {1, WORK_STATE_ALARM}, {2, WORK_STATE_ALARM}, {4, WORK_STATE_OK}, {8, WORK_STATE_NG},
        {5, WORK_STATE_ALARM}, {9, WORK_STATE_ALARM}, {12, WORK_STATE_OK}, {10, WORK_STATE_ALARM},
        {0, -1}, {0x10, -1}, {0x100, -1}, {0x108, WORK_STATE_NG},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WorkJudgeState(static_cast<int16_t>(c.flags)), c.state) << c.flags;

    // Flags without any of the four store the result and keep the colour.
    STWORKSETTING ws = Layout();
    Place(ws, 0, 1, 0, "", 0, 0);
    TWorkMarkerBoard board;
    board.Apply(ws);
    board.Update(Result(1, 1, JUDGE_FLAG_OK), false);
    VMKNUME odd = Result(1, 2, 0x10);
    // The mask is 0 although the result was stored: it reports changed colours, not taken results.
    // LastResult.Program going from 1 to 2 proves the storing.
    EXPECT_EQ(board.Update(odd, false), 0u);
    EXPECT_EQ(board.At(0).State, WORK_STATE_OK);
    EXPECT_EQ(board.At(0).LastResult.Program, 2);
    EXPECT_EQ(board.Update(Result(1, 2, 9), false), 1u);
    EXPECT_EQ(board.At(0).State, WORK_STATE_ALARM);
}

TEST(WorkMarkers, OneResultColoursEveryMatchingMarker)
{
    // The result is unit 3, program 5. Entry 0 takes any program, entry 1 names program 5, and
    // entry 2 names program 6 and stays uncoloured, which gives the mask 0b011.
    STWORKSETTING ws = Layout();
    Place(ws, 0, 3, 0, "", 0, 0);
    Place(ws, 1, 3, 5, "", 50, 0);
    Place(ws, 2, 3, 6, "", 100, 0);
    TWorkMarkerBoard board;
    board.Apply(ws);
    EXPECT_EQ(board.Update(Result(3, 5, JUDGE_FLAG_NG), false), 0b011u);
    EXPECT_EQ(board.At(0).State, WORK_STATE_NG);
    EXPECT_EQ(board.At(1).State, WORK_STATE_NG);
    EXPECT_EQ(board.At(2).State, WORK_STATE_NONE);
}

// The steps build on each other: the colours and the remembered serial left by one step are the
// starting point of the next, so they cannot be reordered.
TEST(WorkMarkers, SerialRefresh)
{
    STWORKSETTING ws = Layout();
    Place(ws, 0, 1, 0, "", 0, 0);
    Place(ws, 1, 2, 0, "", 50, 0);
    TWorkMarkerBoard board;
    board.Apply(ws);

    // Box clear: a new serial never resets.
    board.Update(Result(1, 1, JUDGE_FLAG_OK, "W1"), false);
    board.Update(Result(2, 1, JUDGE_FLAG_NG, "W2"), false);
    EXPECT_EQ(board.At(0).State, WORK_STATE_OK);
    // With the box clear the serial is not even remembered, which is why the ticked part below
    // starts from an empty one.
    EXPECT_EQ(board.LastSerial(), QString());

    // Box ticked: an empty serial equals the empty remembered one; the first non-empty one
    // resets both before unit 2 is coloured.
    EXPECT_EQ(board.Update(Result(2, 1, JUDGE_FLAG_NG, ""), true), 0u);
    EXPECT_EQ(board.At(0).State, WORK_STATE_OK);
    // The mask compares the state before the call with the state after it. Marker 0 goes from OK
    // to none and sets bit 0. Marker 1 is reset and coloured NG again, ends as it began and leaves
    // bit 1 clear.
    EXPECT_EQ(board.Update(Result(2, 1, JUDGE_FLAG_NG, "W3"), true), 0b01u);
    EXPECT_EQ(board.At(0).State, WORK_STATE_NONE);
    EXPECT_EQ(board.At(1).State, WORK_STATE_NG);
    EXPECT_EQ(board.LastSerial(), QStringLiteral("W3"));

    // The same serial keeps the other marker's colour.
    board.Update(Result(1, 1, JUDGE_FLAG_ALARM, "W3"), true);
    EXPECT_EQ(board.At(0).State, WORK_STATE_ALARM);
    EXPECT_EQ(board.At(1).State, WORK_STATE_NG);

    // A serial filling all 24 bytes is remembered within them.
    VMKNUME full = Result(1, 1, JUDGE_FLAG_OK);
    std::memset(full.Serial_No, 'S', sizeof full.Serial_No);
    board.Update(full, true);
    EXPECT_EQ(board.LastSerial(), QString(24, QLatin1Char('S')));
    // The same serial and the same flags a second time neither reset nor recolour anything, so no
    // bit is set. Cutting the serial differently when storing and when comparing would cause a
    // reset here.
    EXPECT_EQ(board.Update(full, true), 0u);
}

TEST(WorkGeometry, CentringAndDrag)
{
    // The offset is half the difference between panel and image. (673 - 400) / 2 = 136.5 gives
    // 136, and (673 - 800) / 2 = -63.5 gives -63. Rounding down instead would give -64.
    struct Case { QSize panel, image; QPoint at; };
    const Case cases[] = {
        {{673, 361}, {400, 200}, {136, 80}},
        {{673, 361}, {673, 361}, {0, 0}},
        {{673, 361}, {800, 500}, {-63, -69}},    // truncating toward zero
        {{673, 361}, {1000, 364}, {-163, -1}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CentredOffset(c.panel, c.image), c.at) << c.image.width();

    // The new position is the marker's position plus the pointer minus the point where it was
    // grabbed: 10 + 30 - 5 = 35 and 20 + 40 - 6 = 54. Nothing is clamped to the panel, as the next
    // two cases show on both sides.
    EXPECT_EQ(DraggedPosition({10, 20}, {5, 6}, {30, 40}), QPoint(35, 54));
    EXPECT_EQ(DraggedPosition({2, 3}, {20, 20}, {-10, 0}), QPoint(-28, -17));     // past the left edge
    EXPECT_EQ(DraggedPosition({660, 350}, {0, 0}, {100, 100}), QPoint(760, 450));

    EXPECT_EQ(WorkMarkerSize(0), QSize(41, 41));
    EXPECT_EQ(WorkMarkerSize(1), QSize(85, 21));
    EXPECT_EQ(WorkMarkerUnitText(3), QStringLiteral("03"));
    EXPECT_EQ(WorkMarkerProgramText(0), QStringLiteral("ALL"));
    EXPECT_EQ(WorkMarkerProgramText(12), QStringLiteral("12"));
}

TEST(WorkLayoutEdit, SyncRoundTripAndTheThirtyThirdMarker)
{
    TempProgramFolder folder;
    const QString bmp = folder.File(QStringLiteral("w.bmp"));
    WriteBytes(bmp, QByteArray("BM", 2));     // the record only asks whether the file is there

    TWorkLayout layout;
    layout.BitmapPath = bmp;
    layout.Stretch = true;
    layout.DisplayType = 0;
    ASSERT_EQ(AddWorkMarker(layout, 3, 0, QStringLiteral("---")), 0);
    ASSERT_EQ(AddWorkMarker(layout, 4, 7, QStringLiteral("POS4")), 1);
    layout.Places[0] = {-5, 700};
    layout.Places[1] = {100, 50};
    layout.Markers[0].Shown = false;     // deleted: its entry stays zero
    STWORKSETTING ws {};
    // The last argument gives the direction: true writes the layout into the record, false reads
    // the record into the layout.
    SyncWorkSetting(layout, ws, true);
    EXPECT_EQ(ws.Entry[0].Used, 0);
    EXPECT_EQ(ws.Entry[0].SNo, 0);
    EXPECT_EQ(ws.Entry[1].Used, 1);
    EXPECT_EQ(ws.Entry[1].PrgNo, 7);
    EXPECT_STREQ(ws.Entry[1].PosName, "POS4");
    EXPECT_EQ(ws.Stretch, 1);

    ASSERT_EQ(AddWorkMarker(layout, 5, 0, QString()), 0);    // the lowest hidden one
    layout.Places[0] = {-5, 700};
    SyncWorkSetting(layout, ws, true);
    TWorkLayout back;
    // Set to the opposite of the stored value, so that the 0 expected below can only come from the
    // record.
    back.DisplayType = 1;
    SyncWorkSetting(back, ws, false);
    EXPECT_EQ(back.BitmapPath, bmp);
    EXPECT_TRUE(back.Stretch);
    EXPECT_EQ(back.DisplayType, 0);
    EXPECT_EQ(back.Places[0], QPoint(-5, 700));
    EXPECT_EQ(back.Markers[0].SNo, 5);
    EXPECT_EQ(MarkerName(back.Markers[1]), QStringLiteral("POS4"));
    STWORKSETTING again {};
    SyncWorkSetting(back, again, true);
    // Compares whole records, unused entries included. Both must start zeroed, since stray bytes
    // in an entry that is not written would make them differ.
    EXPECT_EQ(std::memcmp(&ws, &again, sizeof ws), 0);

    // Markers 0 and 1 are shown already, so the free ones are handed out in rising order from 2 to
    // 31. With all 32 shown the next call returns -1.
    for (int i = 2; i < WORK_MARKERS; ++i)
        ASSERT_EQ(AddWorkMarker(back, 1, 0, QString()), i);
    EXPECT_EQ(AddWorkMarker(back, 9, 0, QString()), -1);

    // A picture that is gone: no path, stretch cleared, markers still placed.
    QFile::remove(bmp);
    TWorkLayout gone;
    SyncWorkSetting(gone, ws, false);
    EXPECT_TRUE(gone.BitmapPath.isEmpty());
    EXPECT_FALSE(gone.Stretch);
    EXPECT_TRUE(gone.Markers[1].Shown);
}

}  // namespace
