// Post-judge files, PostJudgeSetting.ddt and the registration list, in a program folder per test.
#include "PostJudge.h"
#include "PostJudgeDemo.h"
#include "PostJudgeFiles.h"
#include "PostJudgeWaves.h"
#include "MultiWave.h"
#include "SafeOpen.h"
#include "TempFolder.h"
#include "VoltageWaveTool.h"
#include "ZoneData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// One engine is enough for the tests here: it is const, and list, record and number are handed to
// it with each call.
const TPostJudge kEngine;

// Creates missing parent folders and replaces what the file held. A failed open or a short write
// gives false. The file is closed on return, so the bytes are on disk before the code under test
// looks at them.
bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened gives an empty array, just as an empty file does. Callers compare
// the result with known content, so either one fails the comparison.
QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Copies the record's bytes, so an image taken before a call still shows the old state after it.
// Comparing images covers reserved bytes and padding too, which a comparison field by field would
// pass over.
QByteArray Image(const STPOSTJUDGEFILE &r)
{
    return QByteArray(reinterpret_cast<const char *>(&r), int(sizeof r));
}

// A record with something in every block, the reserved bytes included.
std::unique_ptr<STPOSTJUDGEFILE> FullRecord(uint8_t seed)
{
    // Byte i becomes (i * 31 + seed) mod 256: with seed 7 the first bytes are 7, 38, 69. Records
    // from seeds such as 7 and 99 therefore differ at every byte the pattern sets, and a partial
    // overwrite shows.
    auto r = EmptyRecord();
    auto *bytes = reinterpret_cast<uint8_t *>(r.get());
    for (size_t i = 0; i < sizeof(STPOSTJUDGEFILE); ++i)
        bytes[i] = uint8_t(i * 31u + seed);
    // The pattern would leave an arbitrary number here, perhaps negative or far over ten, so the
    // count is set to one the list can hold.
    r->Reference.Count = 2;
    return r;
}

// The list with number n set to path.
void Register(int number, const QString &path)
{
    // Reads the list first so that numbers registered earlier are kept. The result of that read is
    // ignored because a missing file is normal here and leaves the list zeroed. The ASSERT macros
    // need a void function, and a failure leaves this helper but not the calling test.
    auto list = std::make_unique<STPOSTJUDGEREGIST>();
    kEngine.LoadSaveRegistration(*list, 0);
    ASSERT_TRUE(TPostJudge::SetRegisteredPath(*list, number, path));
    ASSERT_TRUE(kEngine.LoadSaveRegistration(*list, 1));
}

TEST(PostJudgeFiles, DpjOfExactlyItsSizeOnly)
{
    TempProgramFolder folder;
    const auto source = FullRecord(7);
    const QByteArray image = Image(*source);
    struct Case { const char *name; int delta; bool taken; };
    const Case cases[] = {{"168,503 bytes", -1, false}, {"168,504 bytes", 0, true}, {"168,505 bytes", 1, false}};
    for (const Case &c : cases) {
        const QString path = folder.File(QStringLiteral("x.dpj"));
        // A delta of -1 cuts the image to 168,503 bytes. Deltas 0 and 1 both keep it whole, and
        // the extra byte for 168,505 is appended below.
        QByteArray bytes = image.left(int(sizeof(STPOSTJUDGEFILE)) + std::min(c.delta, 0));
        if (c.delta > 0)
            bytes.append('\x5A');
        ASSERT_TRUE(WriteBytes(path, bytes));
        // The target starts from another seed, so bytes copied in before a refusal would make it
        // differ from the image taken here.
        auto record = FullRecord(99);
        const QByteArray before = Image(*record);
        EXPECT_EQ(TPostJudgeFiles::ReadFile(path, *record), c.taken) << c.name;
        EXPECT_EQ(Image(*record), c.taken ? image : before) << c.name << ": taken whole or untouched";
    }
    // A missing file is held to the same rule as one of the wrong size: false, and the caller's
    // record as it was.
    auto record = FullRecord(99);
    const QByteArray before = Image(*record);
    EXPECT_FALSE(TPostJudgeFiles::ReadFile(folder.File(QStringLiteral("missing.dpj")), *record));
    EXPECT_EQ(Image(*record), before);
}

TEST(PostJudgeFiles, DpjRoundTripIsByteForByte)
{
    TempProgramFolder folder;
    auto source = FullRecord(3);
    MakeDemoPostJudgeFile(*source);
    std::memset(source->Reserved, 0xA5, sizeof source->Reserved);      // carried through unchanged
    source->Reference.Count = 1;
    MakeDemoPressing(source->Reference.Wave[0].Wave);
    // The zero byte that strcpy writes ends the path. ReferenceWavePath below has to stop there,
    // whatever the rest of the field holds.
    std::strcpy(source->Reference.Wave[0].Path, "/data/2024-05-01-SP.db");
    const QString path = folder.File(QStringLiteral("PostJudge/demo.dpj"));
    ASSERT_TRUE(TPostJudgeFiles::CreateFolder());
    ASSERT_TRUE(TPostJudgeFiles::WriteFile(path, *source));
    // The file is compared with the record directly before ReadFile is used, since a writer and a
    // reader that shared the same mistake would still agree with each other.
    EXPECT_EQ(ReadBytes(path), Image(*source));
    auto back = EmptyRecord();
    ASSERT_TRUE(TPostJudgeFiles::ReadFile(path, *back));
    EXPECT_EQ(Image(*back), Image(*source));
    EXPECT_EQ(ReferenceWavePath(back->Reference.Wave[0]), QStringLiteral("/data/2024-05-01-SP.db"));
    // The written file replaced the old one by a rename: no temporary file stays behind.
    EXPECT_EQ(QDir(folder.File(QStringLiteral("PostJudge"))).entryList(QDir::Files),
              QStringList {QStringLiteral("demo.dpj")});
}

// What a reader of a damaged reference list may use: ten entries at most, a path up to the
// field's end when its zero byte is missing, no line from an entry without samples.
TEST(PostJudgeFiles, ReferenceListOfADamagedFile)
{
    auto r = FullRecord(1);
    STREFERENCEWAVELIST &list = r->Reference;
    // Counts outside 0 to 10 are pulled to the nearer end: -1 gives 0 and 12 gives 10, while 3
    // stays 3. Loops over the entries rely on this to stay inside the array.
    const struct { int32_t count; int used; } counts[] = {{-1, 0}, {0, 0}, {3, 3}, {10, 10}, {12, 10}};
    for (const auto &c : counts) {
        list.Count = c.count;
        EXPECT_EQ(ClampedReferenceCount(list), c.used) << c.count;
    }
    // With the whole field filled there is no zero byte to stop at. The result has to be exactly
    // REFERENCE_PATH_SIZE characters, with nothing taken from the memory behind the field.
    std::memset(list.Wave[1].Path, 'a', sizeof list.Wave[1].Path);
    EXPECT_EQ(ReferenceWavePath(list.Wave[1]), QString(REFERENCE_PATH_SIZE, QLatin1Char('a')));
    // Zero and one are the two sides of the limit: a single sample already counts as having
    // samples.
    list.Wave[2].Wave.SampleCount = 0;
    list.Wave[3].Wave.SampleCount = 1;
    EXPECT_FALSE(HasReferenceSamples(list.Wave[2]));
    EXPECT_TRUE(HasReferenceSamples(list.Wave[3]));
    r->Zone.Lower.Count = 0;
    r->Zone.Upper.Count = -5;
    EXPECT_FALSE(IsZoneLine(r->Zone.Lower));
    EXPECT_FALSE(IsZoneLine(r->Zone.Upper));
    // A line holds at most 64 points here, so a count of 100 is cut to 64.
    r->Zone.Upper.Count = 100;
    EXPECT_EQ(ClampedPointCount(r->Zone.Upper), 64);
}

TEST(PostJudgeFiles, FolderFilterAndSettingPath)
{
    TempProgramFolder folder;
    // Moves the program folder to a path that does not exist yet. The paths checked below have to
    // follow the new setting and not the folder the test began with.
    ProgramFolder::SetPath(folder.File(QStringLiteral("a/b/c")));
    EXPECT_TRUE(TPostJudgeFiles::CreateFolder()) << "with every missing parent";
    EXPECT_TRUE(QFileInfo(folder.File(QStringLiteral("a/b/c/PostJudge"))).isDir());
    EXPECT_EQ(TPostJudgeFiles::FileFilter(), QStringLiteral("Post judge file(*.dpj)|*.dpj"));
    EXPECT_EQ(TPostJudgeFiles::SettingPath(), folder.File(QStringLiteral("a/b/c/PostJudgeSetting.ddt")));
    EXPECT_EQ(TPostJudge::RegistrationPath(), folder.File(QStringLiteral("a/b/c/PostJudgeRegistration.ddt")));
}

TEST(PostJudgeFiles, SettingFileGivesOnlyItsThreeSettingBlocks)
{
    TempProgramFolder folder;
    // Missing: the built-in defaults, and the editor's frames stay as they are.
    auto editor = EmptyRecord();
    // This frame is the sentinel: loading the defaults must leave it alone, while the three
    // setting blocks are replaced.
    UseFrame(*editor, 0, PJ_FRAME_PEAK, 1, 2, 3, 4);
    const STJUDGEFRAME frame = editor->Frame[0];
    // The second argument picks the direction: 0 reads the setting file into the record, 1 writes
    // the record to it.
    TPostJudgeFiles::LoadSaveDefaults(*editor, 0);
    // The expected blocks come from SetDefaults on an empty record. Both records start out empty,
    // so memcmp can also compare bytes that the defaults do not set.
    auto defaults = EmptyRecord();
    TPostJudgeFiles::SetDefaults(*defaults);
    EXPECT_EQ(std::memcmp(&editor->Frame[0], &frame, sizeof frame), 0);
    EXPECT_EQ(std::memcmp(&editor->BlockingPoint, &defaults->BlockingPoint, sizeof(STBLOCKINGPOINT)), 0);
    EXPECT_EQ(std::memcmp(&editor->Display, &defaults->Display, sizeof(STPOSTJUDGEDISPLAY)), 0);
    EXPECT_EQ(std::memcmp(&editor->Use, &defaults->Use, sizeof(STPOSTJUDGEUSE)), 0);
    EXPECT_EQ(editor->BlockingPoint.SampleCount, 8);
    EXPECT_EQ(editor->BlockingPoint.MarkerA.Colour, 0xFF8000);
    EXPECT_EQ(editor->BlockingPoint.CursorColour, 0xFFFFFF);
    // The pair index is a base plus a number counted from zero: + 9 is the tenth reference colour,
    // and + 3 below is the fourth frame.
    EXPECT_EQ(editor->Display.Pair[PJD_REFERENCE_COLOUR1 + 9].Colour, 0x00FFFF);
    EXPECT_EQ(editor->Display.Pair[PJD_FRAME1 + 3].Show, 1);
    EXPECT_EQ(editor->Display.Pair[PJD_FRAME1 + 3].Colour, 0xFFFF00);
    EXPECT_EQ(editor->Display.Pair[PJD_ZONE_STROKE_UPPER].Colour, 0x0000FF);

    // A setting file holding frames, zone and waves: a restarted editor takes none of them.
    auto saved = FullRecord(11);
    // Saving writes the whole record, frames, zone and waves included. Leaving those out is
    // therefore the reader's work, and that is what the restarted editor below checks.
    TPostJudgeFiles::LoadSaveDefaults(*saved, 1);
    EXPECT_EQ(ReadBytes(TPostJudgeFiles::SettingPath()), Image(*saved));
    auto restarted = EmptyRecord();
    TPostJudgeFiles::LoadSaveDefaults(*restarted, 0);
    EXPECT_EQ(std::memcmp(&restarted->BlockingPoint, &saved->BlockingPoint, sizeof(STBLOCKINGPOINT)), 0);
    EXPECT_EQ(std::memcmp(&restarted->Display, &saved->Display, sizeof(STPOSTJUDGEDISPLAY)), 0);
    EXPECT_EQ(std::memcmp(&restarted->Use, &saved->Use, sizeof(STPOSTJUDGEUSE)), 0);
    // The restarted editor began empty, so blocks that are still equal to an empty record were not
    // filled from the file.
    auto zero = EmptyRecord();
    EXPECT_EQ(std::memcmp(restarted->Frame, zero->Frame, sizeof zero->Frame), 0) << "no frames";
    EXPECT_EQ(std::memcmp(&restarted->Zone, &zero->Zone, sizeof(STPOSTJUDGEZONE)), 0) << "no zone";
    EXPECT_EQ(std::memcmp(&restarted->Reference, &zero->Reference, sizeof(STREFERENCEWAVELIST)), 0) << "no waves";

    // A setting file of another size: the defaults again.
    ASSERT_TRUE(WriteBytes(TPostJudgeFiles::SettingPath(), Image(*saved).left(1000)));
    // The record still holds the saved blocks from the read above. Ending up with the defaults
    // shows that a bad file resets them and does not just leave them standing.
    TPostJudgeFiles::LoadSaveDefaults(*restarted, 0);
    EXPECT_EQ(std::memcmp(&restarted->BlockingPoint, &defaults->BlockingPoint, sizeof(STBLOCKINGPOINT)), 0);
}

TEST(PostJudgeRegistration, ListOfAnotherSizeReadsAsEmpty)
{
    TempProgramFolder folder;
    // One byte under and one byte over the 67,328 of a proper list, and an empty file.
    for (int size : {67327, 67329, 0}) {
        ASSERT_TRUE(WriteBytes(TPostJudge::RegistrationPath(), QByteArray(size, 'x')));
        auto list = std::make_unique<STPOSTJUDGEREGIST>();
        // Filled with 0x33 first, so the zeros found afterwards must have been written by the
        // failed read.
        std::memset(static_cast<void *>(list.get()), 0x33, sizeof(STPOSTJUDGEREGIST));
        EXPECT_FALSE(kEngine.LoadSaveRegistration(*list, 0)) << size;
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(list.get()), int(sizeof(STPOSTJUDGEREGIST))),
                  QByteArray(int(sizeof(STPOSTJUDGEREGIST)), '\0'))
            << size;
        auto record = EmptyRecord();
        // LoadRegistered is given no list and goes by the one on disk, so a list of the wrong size
        // leaves number 1 without a file.
        EXPECT_FALSE(kEngine.LoadRegistered(1, *record)) << size;
    }
    QFile::remove(TPostJudge::RegistrationPath());
    auto list = std::make_unique<STPOSTJUDGEREGIST>();
    EXPECT_FALSE(kEngine.LoadSaveRegistration(*list, 0)) << "missing";
}

TEST(PostJudgeRegistration, WhatLoadRegisteredTakesAndRefuses)
{
    TempProgramFolder folder;
    const auto demo = FullRecord(5);
    const QByteArray image = Image(*demo);
    ASSERT_TRUE(TPostJudgeFiles::CreateFolder());
    const QString dir = TPostJudgeFiles::Folder();
    ASSERT_TRUE(WriteBytes(dir + QStringLiteral("/exact.dpj"), image));
    // The three files differ in length alone: the exact image, one with 100 bytes more and one a
    // byte short.
    ASSERT_TRUE(WriteBytes(dir + QStringLiteral("/long.dpj"), image + QByteArray(100, 'z')));
    ASSERT_TRUE(WriteBytes(dir + QStringLiteral("/short.dpj"), image.left(image.size() - 1)));
    ASSERT_TRUE(WriteBytes(folder.File(QStringLiteral("ü Ordner/exact.dpj")), image));

    auto list = std::make_unique<STPOSTJUDGEREGIST>();
    std::memset(static_cast<void *>(list.get()), 0, sizeof(STPOSTJUDGEREGIST));
    // Writes raw bytes past SetRegisteredPath, so backslashes and a missing zero byte can be put
    // in as they are. Number n lies at index n - 1. No zero byte is copied: shorter paths end
    // because the list was zeroed, so a number must not be set twice with a shorter path.
    auto set = [&](int n, const QByteArray &bytes) {
        std::memcpy(list->Entry[n - 1], bytes.constData(), size_t(std::min<int>(bytes.size(), PJ_ENTRY_SIZE)));
    };
    set(1, (dir + QStringLiteral("/exact.dpj")).toUtf8());
    set(2, (dir + QStringLiteral("/long.dpj")).toUtf8());
    set(3, (dir + QStringLiteral("/short.dpj")).toUtf8());
    set(4, (dir + QStringLiteral("/missing.dpj")).toUtf8());
    set(5, QByteArray(PJ_ENTRY_SIZE, 'a'));                                        // no zero byte
    set(6, (dir + QStringLiteral("/exact.dpj")).toUtf8().replace('/', '\\'));       // written with "\"
    set(7, QByteArray("C:\\Program Files\\Varomek\\PostJudge\\exact.dpj"));          // an older installation
    set(8, QByteArray("C:\\Program Files\\Varomek\\PostJudge\\gone.dpj"));
    set(9, folder.File(QStringLiteral("ü Ordner/exact.dpj")).toUtf8());             // UTF-8
    set(11, folder.File(QStringLiteral("moved/exact.dpj")).toUtf8());               // gone; same name here
    set(12, QByteArray("exact.dpj"));                                                // relative, not beside us
    set(255, (dir + QStringLiteral("/exact.dpj")).toUtf8());
    ASSERT_TRUE(kEngine.LoadSaveRegistration(*list, 1));
    EXPECT_EQ(QFileInfo(TPostJudge::RegistrationPath()).size(), 67328);

    struct Case { const char *name; int number; bool loaded; };
    // Longer files load here, although ReadFile refuses them. Numbers 7, 8, 11 and 12 mark out the
    // fallback: a path with a drive letter is looked up by its file name in the post-judge folder,
    // but a vanished path without one, or a bare name, is not, even though exact.dpj lies there.
    const Case cases[] = {
        {"exact", 1, true},
        {"longer file: its first 168,504 bytes", 2, true},
        {"short file", 3, false},
        {"missing file", 4, false},
        {"entry without its zero byte", 5, false},
        {"entry written with backslashes", 6, true},
        {"a drive letter: found in the post-judge folder", 7, true},
        {"a drive letter, nowhere", 8, false},
        {"UTF-8 path", 9, true},
        {"empty entry", 10, false},
        {"a file that is gone, its name in the post-judge folder", 11, false},
        {"a bare name, its name in the post-judge folder", 12, false},
        {"number 255", 255, true},
        {"number 0", 0, false},
        {"number 256", 256, false},
        {"number -1", -1, false},
    };
    for (const Case &c : cases) {
        auto record = FullRecord(200);
        const QByteArray before = Image(*record);
        EXPECT_EQ(kEngine.LoadRegistered(c.number, *record), c.loaded) << c.name;
        if (c.loaded) {
            EXPECT_EQ(Image(*record), image) << c.name;
        }
        // An untouched record is checked just for numbers outside 1 to 255. For a number in range
        // whose load fails, this test says nothing about the record's content.
        if (c.number < 1 || c.number > 255) {
            EXPECT_EQ(Image(*record), before) << c.name << ": the record is untouched";
        }
    }
    // An entry written with "\" is read with "/".
    EXPECT_EQ(TPostJudge::RegisteredPath(*list, 6), dir + QStringLiteral("/exact.dpj"));
}

TEST(PostJudgeRegistration, SetRegisteredPathRefusesWhatTheListCannotHold)
{
    auto list = std::make_unique<STPOSTJUDGEREGIST>();
    std::memset(static_cast<void *>(list.get()), 0, sizeof(STPOSTJUDGEREGIST));
    // One slash and 262 letters make 263 bytes, the longest path accepted. One more letter is
    // refused.
    const QString longest = QStringLiteral("/") + QString(262, QLatin1Char('p'));
    EXPECT_TRUE(TPostJudge::SetRegisteredPath(*list, 1, longest));
    EXPECT_EQ(TPostJudge::RegisteredPath(*list, 1), longest);
    EXPECT_FALSE(TPostJudge::SetRegisteredPath(*list, 2, longest + QLatin1Char('p'))) << "264 bytes";
    // The limit counts UTF-8 bytes, not characters. U+00FC takes two bytes, so "/p" and 131 of
    // them come to 2 + 262 = 264, while a single slash before them gives 263.
    EXPECT_FALSE(TPostJudge::SetRegisteredPath(*list, 2, QStringLiteral("/p") + QString(131, QChar(0xFC))))
        << "264 bytes in UTF-8";
    EXPECT_TRUE(TPostJudge::SetRegisteredPath(*list, 3, QStringLiteral("/") + QString(131, QChar(0xFC))))
        << "263 bytes in UTF-8";
    EXPECT_EQ(TPostJudge::RegisteredPath(*list, 3), QStringLiteral("/") + QString(131, QChar(0xFC)));
    // An empty path clears the entry and counts as success. Numbers 1 and 3 are both cleared this
    // way and number 2 was refused, so the whole list can be compared with zeros at the end.
    EXPECT_TRUE(TPostJudge::SetRegisteredPath(*list, 3, QString()));
    EXPECT_FALSE(TPostJudge::SetRegisteredPath(*list, 0, QStringLiteral("/a.dpj")));
    EXPECT_FALSE(TPostJudge::SetRegisteredPath(*list, 256, QStringLiteral("/a.dpj")));
    EXPECT_TRUE(TPostJudge::RegisteredPath(*list, 2).isEmpty());
    EXPECT_TRUE(TPostJudge::SetRegisteredPath(*list, 1, QString()));
    EXPECT_TRUE(TPostJudge::RegisteredPath(*list, 1).isEmpty());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(list.get()), int(sizeof(STPOSTJUDGEREGIST))),
              QByteArray(int(sizeof(STPOSTJUDGEREGIST)), '\0'))
        << "cleared entry by entry, nothing else written";
}

// A reader that holds the old list open while it is replaced still reads the old one whole.
TEST(PostJudgeRegistration, AWriteReplacesTheListWithoutTouchingAReaderOfTheOldOne)
{
    TempProgramFolder folder;
    Register(3, QStringLiteral("/old.dpj"));
    QFile reader(TPostJudge::RegistrationPath());
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    Register(3, QStringLiteral("/new.dpj"));
    // Read after the second registration on purpose. The handle still belongs to the file that was
    // replaced, so the content must be the old list; a list rewritten in place would show the new
    // path here.
    const QByteArray old = reader.readAll();
    ASSERT_EQ(old.size(), 67328);
    // Entry 3 starts after two entries. The constructor stops at the first zero byte, which cuts
    // out just the path. The size is asserted first so that the offset lies inside the array.
    EXPECT_EQ(QByteArray(old.constData() + 2 * PJ_ENTRY_SIZE), QByteArray("/old.dpj"));
    auto list = std::make_unique<STPOSTJUDGEREGIST>();
    ASSERT_TRUE(kEngine.LoadSaveRegistration(*list, 0));
    EXPECT_EQ(TPostJudge::RegisteredPath(*list, 3), QStringLiteral("/new.dpj"));
}

} // namespace

// The settings images rewritten at exit or on save: whatever stands at the path and is not an
// image (the wrong size, a FIFO, a link) is set aside as .bad and named for the message, with its
// content kept and a link's target unchanged; the defaults are read in its place.
TEST(SettingsImages, AnythingButAnImageIsSetAsideAsBad)
{
    struct Image {
        const char *name;
        qint64 size;
        // A function and not a string, because the program folder changes with each pass of the
        // loop and the path must be asked for after that.
        std::function<QString()> path;
        std::function<void()> read;
    };
    const Image kImages[] = {
        {"ZoneSetting.ddt", qint64(sizeof(STZONEDATA)), [] { return ZoneData::SettingPath(); },
         [] { auto r = std::make_unique<STZONEDATA>(); ZoneData::ReadSetting(ZoneData::SettingPath(), *r); }},
        {"PostJudgeSetting.ddt", qint64(sizeof(STPOSTJUDGEFILE)), [] { return TPostJudgeFiles::SettingPath(); },
         [] { auto r = EmptyRecord(); TPostJudgeFiles::LoadSaveDefaults(*r, 0); }},
        {"WaveMultiSetting.ddt", qint64(sizeof(STWAVEMULTISETTING)), [] { return MultiSettingsPath(); },
         [] { STWAVEMULTISETTING s; EXPECT_FALSE(LoadSaveMultiSettings(MultiSettingsPath(), s, false)); }},
        {"VWaveSetting.ddt", qint64(sizeof(FVWAVESETTING)), [] { return VoltageWaveTool::SettingPath(); },
         [] { FVWAVESETTING s; EXPECT_FALSE(VoltageWaveTool::LoadSetting(VoltageWaveTool::SettingPath(), s)); }},
    };
    enum Kind { WrongSize, Fifo, Link };
    for (const Image &image : kImages) {
        for (Kind kind : {WrongSize, Fifo, Link}) {
            TempProgramFolder folder;
            // Empties the list of names kept from earlier reads, so the single name expected at
            // the end of the pass comes from this read.
            TakeSetAsideFiles();
            const QString path = image.path();
            ASSERT_TRUE(path.endsWith(QLatin1String(image.name)));
            const QByteArray name = QFile::encodeName(path);
            const QString target = folder.File(QStringLiteral("elsewhere.bin"));
            // The link's target has exactly the right size. It can then be set aside for being a
            // link, not for its length. The other content is one byte short.
            const QByteArray content = kind == WrongSize ? QByteArray(int(image.size - 1), 'k')
                                                         : QByteArray(int(image.size), 'L');
            if (kind == WrongSize)
                ASSERT_TRUE(WriteBytes(path, content));
            else if (kind == Fifo)
                ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
            else {
                ASSERT_TRUE(WriteBytes(target, content));
                ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), name.constData()), 0);
            }
            // No writer has the FIFO open, so an ordinary blocking open for reading would hang
            // here. The reader has to find out what stands at the path before it waits for data.
            image.read();

            const std::string what = std::string(image.name) + " kind " + std::to_string(kind);
            struct stat st {};
            // lstat looks at the path itself and does not follow a link, so a failure means that
            // no entry of any kind is left under the old name.
            EXPECT_NE(::lstat(name.constData(), &st), 0) << what << ": nothing left for the exit to replace";
            const QString bad = path + QStringLiteral(".bad");
            ASSERT_EQ(::lstat(QFile::encodeName(bad).constData(), &st), 0) << what;
            if (kind == WrongSize)
                EXPECT_EQ(ReadBytes(bad), content) << what;
            else if (kind == Fifo)
                EXPECT_TRUE(S_ISFIFO(st.st_mode)) << what;
            else {
                EXPECT_TRUE(S_ISLNK(st.st_mode)) << what;
                // The link was moved, not what it points to: it keeps its target, and the target
                // keeps its bytes.
                EXPECT_EQ(QFileInfo(bad).symLinkTarget(), target) << what;
                EXPECT_EQ(ReadBytes(target), content) << what;
            }
            const QStringList named = TakeSetAsideFiles();
            ASSERT_EQ(named.size(), 1) << what;
            EXPECT_EQ(named[0], QStringLiteral("%1 (kept as %2)").arg(path, bad)) << what;
        }
    }
}
