// Re-collection: which parts of a result a unit's receive record wants, the check and the store
// over fakes of the upload and the day database, then both against emulated units and real day
// files.
#include "CollectionRig.h"
#include "DBModule.h"
#include "DateText.h"
#include "Progress.h"
#include "Recollection.h"
#include "TransferHost.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <tuple>

namespace {

STRECEIVESETTING Receive(int nume, int numeJudge, int wave, int waveJudge)
{
    STRECEIVESETTING r {};
    r.NumeReceive = nume;
    r.NumeJudge = numeJudge;
    r.WaveReceive = wave;
    r.WaveJudge = waveJudge;
    r.ReceiveSum = nume + wave;
    return r;
}

TEST(RecollectionParts, FollowTheReceiveRecordAndTheJudgeFlags)
{
    const struct {
        STRECEIVESETTING receive;
        int16_t judge;
        int parts;
    } kCases[] = {
        {Receive(1, 0, 0, 0), JUDGE_FLAG_NG, RECOLLECT_NUMERICAL},
        {Receive(1, 1, 0, 0), JUDGE_FLAG_NG, 0},                         // numerical "OK" only
        {Receive(1, 1, 0, 0), JUDGE_FLAG_OK, RECOLLECT_NUMERICAL},
        {Receive(1, 2, 0, 0), JUDGE_FLAG_ALARM, 0},                      // alarm only is not "NG" here
        {Receive(1, 2, 0, 0), JUDGE_FLAG_ALARM | JUDGE_FLAG_NG, RECOLLECT_NUMERICAL},
        {Receive(0, 0, 1, 0), JUDGE_FLAG_OK, RECOLLECT_WAVE},
        {Receive(1, 0, 2, 2), JUDGE_FLAG_OK, RECOLLECT_NUMERICAL},
        {Receive(1, 1, 2, 2), JUDGE_FLAG_NG, RECOLLECT_WAVE},
        {Receive(1, 0, 2, 0), JUDGE_FLAG_STOP, RECOLLECT_NUMERICAL | RECOLLECT_WAVE},
        {Receive(1, 3, 2, -1), JUDGE_FLAG_OK, 0},                        // conditions it does not know
        {Receive(0, 0, 0, 0), JUDGE_FLAG_OK, 0},
    };
    for (const auto &c : kCases) {
        VMKNUME n {};
        n.Judge = c.judge;
        EXPECT_EQ(TRecollection::WantedParts(c.receive, n), c.parts)
            << c.receive.NumeReceive << c.receive.NumeJudge << c.receive.WaveReceive << c.receive.WaveJudge << " "
            << c.judge;
    }
    // The program filter plays no part.
    STRECEIVESETTING filtered = Receive(1, 0, 0, 0);
    filtered.PrgFilter = 1;
    VMKNUME n {};
    n.Program = 3;
    EXPECT_EQ(TRecollection::WantedParts(filtered, n), RECOLLECT_NUMERICAL);
}

// ---- fakes ----

VMKWAVE Result(int unit, int index, int16_t judge = JUDGE_FLAG_OK)
{
    VMKWAVE w {};
    w.Nume.Spindle = unit;
    w.Nume.Index = index;
    w.Nume.Judge = judge;
    w.Nume.Date = DateText::Encode(QDate(2024, 5, 1), QTime(9, 0)) + index / 86400.0;
    w.SampleCount = 10;
    return w;
}

struct FakeUnits : IRecentResults {
    TReceiveSettingTable receive;
    std::map<int, std::vector<VMKWAVE>> held;       // newest first
    std::map<int, int> failAfter;                    // -1 after this many records
    std::vector<int> asked;
    std::function<void(int unit)> onReceive;

    STRECEIVESETTING ReceiveRecord(int unit) override
    {
        const STRECEIVESETTING *r = receive.OfUnit(unit);
        return r ? *r : STRECEIVESETTING {};
    }
    int ReceiveRecent(IProgress &, int unit, VMKWAVE *records, int n) override
    {
        asked.push_back(unit);
        if (onReceive)
            onReceive(unit);
        const std::vector<VMKWAVE> &v = held[unit];
        int k = std::min(n, int(v.size()));
        const bool fails = failAfter.count(unit) != 0;
        if (fails)
            k = std::min(k, failAfter[unit]);
        for (int i = 0; i < k; ++i)
            records[i] = v[size_t(i)];
        return fails ? -1 : k;
    }
};

struct FakeStore : IRecollectStore {
    using Key = std::tuple<int, int, double>;
    std::set<Key> rows, waves;
    std::set<int> failing;                           // indexes whose store fails
    std::vector<std::string> calls;

    static Key KeyOf(const VMKNUME &n) { return {n.Spindle, n.Index, double(n.Date)}; }   // packed: copied out
    bool RecordExists(const VMKNUME &n) override { return rows.count(KeyOf(n)) != 0; }
    bool StoreNumerical(const VMKNUME &n) override
    {
        calls.push_back("numerical " + std::to_string(n.Index));
        if (failing.count(n.Index))
            return false;
        rows.insert(KeyOf(n));
        return true;
    }
    bool StoreWave(const VMKWAVE &w) override
    {
        calls.push_back("wave " + std::to_string(w.Nume.Index));
        if (failing.count(w.Nume.Index))
            return false;
        rows.insert(KeyOf(w.Nume));
        waves.insert(KeyOf(w.Nume));
        return true;
    }
};

std::vector<int> Indexes(const TRecollectCheck &c)
{
    std::vector<int> out;
    for (const VMKWAVE &w : c.Records)
        out.push_back(w.Nume.Index);
    return out;
}

// Enabled units only, the newest results first, those already stored or not wanted left out;
// a unit that fails part way still gives the results it sent; one that gives nothing and fails
// is counted.
TEST(RecollectionCheck, ListsTheWantedMissingResultsOfEnabledUnits)
{
    FakeUnits units;
    FakeStore store;
    units.receive.Records[0] = Receive(1, 0, 2, 0);      // unit 1: everything
    units.receive.Records[2] = Receive(1, 1, 0, 0);      // unit 3: numerical "OK" only
    units.receive.Records[3] = Receive(1, 2, 0, 0);      // unit 4: numerical "NG" only
    units.receive.Records[4] = Receive(0, 0, 1, 0);      // unit 5: two-channel waves, fails part way
    units.receive.Records[5] = Receive(1, 0, 0, 0);      // unit 6: does not answer
    units.held[1] = {Result(1, 105), Result(1, 104), Result(1, 103), Result(1, 102), Result(1, 101)};
    units.held[2] = {Result(2, 200)};                    // not enabled
    units.held[3] = {Result(3, 302, JUDGE_FLAG_NG), Result(3, 301, JUDGE_FLAG_OK)};
    units.held[4] = {Result(4, 402, JUDGE_FLAG_ALARM), Result(4, 401, JUDGE_FLAG_NG)};
    units.held[5] = {Result(5, 503), Result(5, 502), Result(5, 501)};
    units.failAfter[5] = 2;
    units.failAfter[6] = 0;
    store.rows.insert(FakeStore::KeyOf(Result(1, 104).Nume));
    store.rows.insert(FakeStore::KeyOf(Result(1, 102).Nume));

    TProgressCounter progress;
    const TRecollectCheck c = TRecollection::CheckUnits(units, store, progress, 4);
    EXPECT_EQ(units.asked, (std::vector<int> {1, 3, 4, 5, 6}));
    EXPECT_EQ(Indexes(c), (std::vector<int> {105, 103, 301, 401, 503, 502}));
    EXPECT_EQ(c.Parts, (std::vector<int> {3, 3, 1, 1, 2, 2}));
    EXPECT_EQ(c.UnitsAsked, 5);
    EXPECT_EQ(c.UnitsFailed, 1);
    EXPECT_FALSE(c.Cancelled);
    EXPECT_EQ(progress.state.mainMaximum, 32);
    EXPECT_EQ(progress.state.mainPosition, 32);
    EXPECT_TRUE(store.calls.empty()) << "a check stores nothing";

    // Corrections 0 lists nothing.
    EXPECT_TRUE(TRecollection::CheckUnits(units, store, progress, 0).Records.empty());
}

// Stop is asked between units: the unit being read is read to its end, then the check ends.
TEST(RecollectionCheck, StopsAfterTheCurrentUnit)
{
    FakeUnits units;
    FakeStore store;
    bool stopAsked = false;
    for (int u = 1; u <= 4; ++u) {
        units.receive.Records[u - 1] = Receive(1, 0, 0, 0);
        units.held[u] = {Result(u, u * 10 + 1), Result(u, u * 10)};
    }
    units.onReceive = [&](int unit) {
        if (unit == 2)
            stopAsked = true;
    };
    TProgressCounter progress;
    const TRecollectCheck c = TRecollection::CheckUnits(units, store, progress, 2, [&] { return stopAsked; });
    EXPECT_TRUE(c.Cancelled);
    EXPECT_EQ(units.asked, (std::vector<int> {1, 2}));
    EXPECT_EQ(Indexes(c), (std::vector<int> {11, 10, 21, 20}));
    EXPECT_EQ(progress.state.mainPosition, 2);
}

// The store goes by the wanted parts and counts what failed; Cancel leaves the rest untried.
TEST(RecollectionStore, StoresByPartsAndCountsFailures)
{
    FakeStore store;
    TRecollectCheck check;
    check.Records = {Result(1, 1), Result(1, 2), Result(1, 3), Result(1, 4)};
    check.Parts = {RECOLLECT_NUMERICAL, RECOLLECT_WAVE, RECOLLECT_NUMERICAL | RECOLLECT_WAVE, 0};
    store.failing = {2};
    TProgressCounter progress;
    TRecollectStored s = TRecollection::StoreMissing(store, check, progress);
    EXPECT_EQ(store.calls, (std::vector<std::string> {"numerical 1", "wave 2", "wave 3"}));
    EXPECT_EQ(s.Stored, 3) << "a record that wants nothing counts as done";
    EXPECT_EQ(s.Failed, 1);
    EXPECT_EQ(s.Left, 0);
    EXPECT_FALSE(s.AllStored());

    store.failing.clear();
    store.calls.clear();
    int pumps = 0;
    s = TRecollection::StoreMissing(store, check, progress, [&] {
        if (++pumps == 2)
            progress.cancelled = true;
    });
    EXPECT_EQ(store.calls, (std::vector<std::string> {"numerical 1", "wave 2"}));
    EXPECT_EQ(s.Stored, 2);
    EXPECT_EQ(s.Left, 2);
}

// ---- against emulated units and real day files ----

// Sets the unit's clock as the clock transfer would.
void SetUnitClock(unitemu::EmulatedUnit &u, const QDateTime &when)
{
    uint16_t w[3];
    ASSERT_EQ(EncodeBcdDateTime(when, w), 1);
    ASSERT_TRUE(u.WriteWords('C', 10, {w[0], w[1], w[2]}, true));
    ASSERT_TRUE(u.WriteWords('C', 9, {1}, true));
}

struct RecollectRig : CollectionRig {
    explicit RecollectRig(const TRigOptions &o) : CollectionRig(o)
    {
        comms->SetTransferHost(&host);
        db.SetDayFiles(data.path() + QLatin1Char('/'), QStringLiteral("yyyy-mm-dd"));
    }
    int Rows(const QString &condition = QString(), const QDate &day = QDate(2024, 5, 1))
    {
        return db.CountRecords(data.filePath(day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("-SP.db")),
                               TSqlStatement(condition));
    }
    TRecollectCheck Check(int n)
    {
        TLinkRecentResults units(*comms);
        TDayFileStore store(db);
        TNoProgress none;
        return TRecollection::CheckUnits(units, store, none, n);
    }
    TRecollectStored Store(const TRecollectCheck &check)
    {
        TDayFileStore store(db);
        TNoProgress none;
        return TRecollection::StoreMissing(store, check, none);
    }
    TTransferHostValues host;
    QTemporaryDir data;
    TDBModule db;
};

int CountOf(const TRecollectCheck &c, int unit)
{
    int n = 0;
    for (const VMKWAVE &w : c.Records)
        n += w.Nume.Spindle == unit;
    return n;
}

// Each unit holds 25 results. Unit 1 (everything) has 15 of them in the day file already, unit 2
// collects numerical "OK" only, unit 3 two-channel waves without numerical (its clock on another
// day, whose file does not exist yet), unit 4 numerical "NG" only, unit 5 is not enabled.
TEST(RecollectionEmulated, FetchesBackExactlyTheMissingResults)
{
    RecollectRig rig(TRigOptions().Patient().Units({1, 2, 3, 4, 5}));
    ASSERT_TRUE(rig.started);
    rig.host.Receive.Records[0] = Receive(1, 0, 2, 0);
    rig.host.Receive.Records[1] = Receive(1, 1, 0, 0);
    rig.host.Receive.Records[2] = Receive(0, 0, 1, 0);
    rig.host.Receive.Records[3] = Receive(1, 2, 0, 0);
    const QDateTime morning(QDate(2024, 5, 1), QTime(10, 0));
    for (int u : {1, 2, 4, 5})
        SetUnitClock(rig.emu.Unit(u), morning);
    SetUnitClock(rig.emu.Unit(3), QDateTime(QDate(2023, 6, 15), QTime(10, 0)));
    unitemu::PressSpec spec;
    for (int u : {1, 3, 5})
        rig.emu.Unit(u).PressMany(spec, 25);
    // Unit 2: OK, NG and alarm-only pressings in turn; unit 4: NG and alarm-only in turn.
    const uint8_t mix2[] = {unitemu::kJudgeOk, unitemu::kJudgeNg, unitemu::kJudgeAlarm};
    for (int i = 0; i < 25; ++i) {
        spec.judgeFlags = mix2[i % 3];
        rig.emu.Unit(2).Press(spec);
        spec.judgeFlags = i % 2 ? unitemu::kJudgeAlarm : unitemu::kJudgeNg;
        rig.emu.Unit(4).Press(spec);
    }

    // A check stores nothing and makes no file.
    TRecollectCheck first = rig.Check(25);
    EXPECT_EQ(CountOf(first, 1), 25);
    EXPECT_EQ(QDir(rig.data.path()).entryList(QDir::Files).size(), 0);

    // The 15 oldest of unit 1 are in the day file already.
    std::vector<VMKWAVE> oldest;
    for (const VMKWAVE &w : first.Records)
        if (w.Nume.Spindle == 1 && oldest.size() < 25)
            oldest.push_back(w);
    ASSERT_EQ(oldest.size(), 25u);
    for (size_t i = 10; i < 25; ++i)
        ASSERT_TRUE(rig.db.StoreWave(QString(), oldest[i]));
    ASSERT_EQ(rig.Rows(), 15);

    const TRecollectCheck check = rig.Check(25);
    EXPECT_EQ(CountOf(check, 1), 10);
    EXPECT_EQ(CountOf(check, 2), 9) << "the OK ones of 25";
    EXPECT_EQ(CountOf(check, 3), 25);
    EXPECT_EQ(CountOf(check, 4), 13) << "the NG ones; alarm only is not listed";
    EXPECT_EQ(CountOf(check, 5), 0);
    for (size_t i = 0; i < check.Records.size(); ++i) {
        const VMKNUME &n = check.Records[i].Nume;
        if (n.Spindle == 1) {
            EXPECT_EQ(n.Index, oldest[i].Nume.Index) << "the newest ten, newest first";
        }
        if (n.Spindle == 2) {
            EXPECT_EQ(n.Judge & JUDGE_FLAG_OK, JUDGE_FLAG_OK);
        }
    }

    const TRecollectStored stored = rig.Store(check);
    EXPECT_TRUE(stored.AllStored());
    EXPECT_EQ(stored.Stored, 57);
    EXPECT_EQ(rig.Rows(QStringLiteral("where SpNo = 1")), 25);
    EXPECT_EQ(rig.Rows(QStringLiteral("where SpNo = 1 and WaveCnt = 200")), 25);
    EXPECT_EQ(rig.Rows(QStringLiteral("where SpNo = 2")), 9);
    EXPECT_EQ(rig.Rows(QStringLiteral("where SpNo = 2 and WaveCnt = 0")), 9) << "stored without its wave";
    EXPECT_EQ(rig.Rows(QStringLiteral("where SpNo = 4 and TJud = 8")), 13);
    const QDate otherDay(2023, 6, 15);
    EXPECT_EQ(rig.Rows(QStringLiteral("where SpNo = 3 and WaveCnt = 200"), otherDay), 25)
        << "the missing day file made, each row with its wave";
    auto back = std::make_unique<VMKWAVE>();
    ASSERT_TRUE(rig.db.FindRecord(check.Records[size_t(CountOf(check, 1) + CountOf(check, 2))].Nume, *back));
    EXPECT_EQ(back->Nume.Spindle, 3);
    EXPECT_NE(back->Load[100], 0.0f);
    EXPECT_EQ(back->Exp1[100], 0.0f) << "two-channel waves";

    // A second Start adds no rows; a new check finds nothing missing; Corrections 0 lists nothing.
    EXPECT_TRUE(rig.Store(check).AllStored());
    EXPECT_EQ(rig.Rows(), 47);
    EXPECT_EQ(rig.Rows(QString(), otherDay), 25);
    EXPECT_TRUE(rig.Check(25).Records.empty());
    rig.emu.Unit(1).PressMany(unitemu::PressSpec {}, 2);
    EXPECT_EQ(rig.Check(0).Records.size(), 0u);
    EXPECT_EQ(rig.Check(25).Records.size(), 2u);
}

} // namespace
