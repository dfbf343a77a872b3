// The rules of the communication settings windows without a screen: the grid's table and the port
// a line cell shows, the interface menu, mailbox item 3 and the edits that may be written to it,
// the PC network's base octet and its update, and the order of a link restart.
#include "CollectionRig.h"
#include "CommTable.h"
#include "IniFile.h"
#include "LanAddressSetting.h"
#include "LinkRestart.h"
#include "TempFolder.h"
#include "UnitNetItem.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {
// The record is zeroed first, so fields that are not set here read as 0. The copies are not
// bounded: name and address must fit their arrays.
STADAPTER Adapter(const char *name, const char *address, int index)
{
    STADAPTER a;
    std::memset(&a, 0, sizeof a);
    std::strcpy(a.Description, name);
    std::strcpy(a.Address, address);
    a.InterfaceIndex = index;
    return a;
}

// A socket bound where the PC's line wants to bind: the port is held elsewhere.
int HoldPort(const std::string &address, int port)
{
    // The caller owns the returned descriptor and frees the port by closing it. A failed bind is
    // reported as a test failure, yet the descriptor is still returned.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    return fd;
}
}

TEST(CommTable, LineCellsShowTheirLinesPort)
{
    STCOMMUNICATION table;
    std::memset(&table, 0, sizeof table);
    TCommTable t;
    t.Load(table);
    // A cell holds the line number, not the port; Line and Unit count from 0, so index 2 is unit
    // 03. PortText looks the number up in the array it is given: "2" gives ports[2], 5006.
    t.Line[2] = QStringLiteral("2");                     // unit 03 given port 5006
    const int ports[kLineCount] = {5004, 5005, 5006, 5007};
    EXPECT_EQ(TCommTable::PortText(t.Line[2], ports), QStringLiteral("5006"));
    EXPECT_EQ(t.Store().Unit[2].Line, 2);
    // When the ports change, the same cell shows 5012 with no edit to the table, and the stored
    // line stays 2.
    const int moved[kLineCount] = {5010, 5011, 5012, 5013};
    EXPECT_EQ(TCommTable::PortText(t.Line[2], moved), QStringLiteral("5012"));
    // A text that names no line is drawn as it stands.
    EXPECT_EQ(TCommTable::PortText(QStringLiteral("x"), ports), QStringLiteral("x"));
    // Lines run from 0 to 3, so 4 is treated like a text that names no line.
    EXPECT_EQ(TCommTable::PortText(QStringLiteral("4"), ports), QStringLiteral("4"));
    EXPECT_TRUE(TCommTable::LightRow(1));
    EXPECT_FALSE(TCommTable::LightRow(2));
    EXPECT_EQ(TCommTable::UnitText(3), QStringLiteral("03"));
}

TEST(CommTable, StoreTakesWhatTheGridHolds)
{
    TCommTable t;
    STCOMMUNICATION empty;
    std::memset(&empty, 0, sizeof empty);
    t.Load(empty);
    t.SetAllLines(2);                                   // "Batch Port", third item
    for (int u = 0; u < kUnitCount; ++u)
        EXPECT_EQ(t.Store().Unit[u].Line, 2) << u;
    t.Line[0] = QStringLiteral("abc");                  // not a number: line 0
    t.Line[1] = QStringLiteral("7");                    // no such line: line 0
    t.Line[2] = QStringLiteral(" 3 ");
    // The stored text is cut to 255 characters, which leaves room for the terminating zero.
    t.Adapter[4] = QString(300, QLatin1Char('e'));      // longer than its field
    t.Adapter[5] = QStringLiteral("eth1");
    t.GroupIndex = 2;
    STCOMMUNICATION s = t.Store();
    EXPECT_EQ(s.Unit[0].Line, 0);
    EXPECT_EQ(s.Unit[1].Line, 0);
    EXPECT_EQ(s.Unit[2].Line, 3);
    EXPECT_EQ(std::strlen(s.Unit[4].Adapter), 255u);
    EXPECT_STREQ(s.Unit[5].Adapter, "eth1");
    EXPECT_EQ(s.GroupIndex, 2);
    // The stored table has no value for "none chosen": -1 becomes group index 0.
    t.GroupIndex = -1;                                  // no group chosen
    EXPECT_EQ(t.Store().GroupIndex, 0);
    // Loading what was stored gives the normalised text: " 3 " was kept as the number 3 and comes
    // back without its spaces.
    TCommTable back;
    back.Load(s);
    EXPECT_EQ(back.Line[2], QStringLiteral("3"));
    EXPECT_EQ(back.Adapter[5], QStringLiteral("eth1"));
    EXPECT_EQ(back.GroupIndex, 2);
}

TEST(CommTable, InterfaceMenuOffersNoLoopback)
{
    STADAPTERLIST list;
    std::memset(&list, 0, sizeof list);
    list.Adapter[0] = Adapter("lo", "127.0.0.1", 1);
    list.Adapter[1] = Adapter("plant0", "192.0.2.5", 2);
    list.Adapter[2] = Adapter("lo2", "127.3.0.1", 5);
    list.Adapter[3] = Adapter("plant1", "192.0.2.6", 7);
    list.Count = 4;
    // Four adapters give three items: "None" with tag 0, then the two outside 127.x in list order.
    // The tag is the adapter's InterfaceIndex, not its place in the list, so plant1 carries 7.
    const auto items = TCommTable::InterfaceItems(list);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].caption, QStringLiteral("None"));
    EXPECT_EQ(items[0].tag, 0);
    EXPECT_EQ(items[1].caption, QStringLiteral("plant0"));
    EXPECT_EQ(items[1].tag, 2);
    EXPECT_EQ(items[2].caption, QStringLiteral("plant1"));
    EXPECT_EQ(items[2].tag, 7);
    list.Count = 99;                                    // a count beyond the list is not followed
    EXPECT_EQ(TCommTable::InterfaceItems(list).size(), 3);
}

TEST(UnitNetItem, PortsTravelWithTheirBytesExchanged)
{
    // Words 0 to 2 are the octets, stored plainly, and words 3 to 6 the ports with their two bytes
    // swapped: 0x8C13 stands for 0x138C, which is 5004. The last word belongs to neither and must
    // survive PutPorts unchanged.
    uint16_t words[8] = {127, 9, 55, 0x8C13, 0x8D13, 0x8E13, 0x8F13, 0x1234};
    int ports[4] = {};
    TUnitNetItem::ReadPorts(words, ports);
    EXPECT_EQ(std::vector<int>(ports, ports + 4), (std::vector<int> {5004, 5005, 5006, 5007}));
    const int moved[4] = {5010, 5011, 5012, 5013};
    TUnitNetItem::PutPorts(words, moved);
    EXPECT_EQ(std::vector<uint16_t>(words, words + 8),
              (std::vector<uint16_t> {127, 9, 55, 0x9213, 0x9313, 0x9413, 0x9513, 0x1234}));
    // Ports with the top bit set would turn negative if the swapped word were read as signed;
    // 0x01FF becomes 0xFF01, or 65281.
    const uint16_t high[8] = {0, 0, 0, 0xFFFF, 0x01FF, 0, 0, 0};
    TUnitNetItem::ReadPorts(high, ports);
    EXPECT_EQ(ports[0], 65535);                         // unsigned
    EXPECT_EQ(ports[1], 0xFF01);
    int octets[3] = {};
    TUnitNetItem::ReadOctets(words, octets);
    EXPECT_EQ(std::vector<int>(octets, octets + 3), (std::vector<int> {127, 9, 55}));
}

TEST(UnitNetItem, OnlyWholeAddressesAndPortsMayBeWritten)
{
    struct Case {
        QStringList texts;
        bool ok;
        const char *names;          // in the refusal
    };
    // An octet is a whole number from 1 to 254, and blanks around it are allowed. One bad text
    // refuses the whole address, and the refusal names the field at fault.
    const Case octetCases[] = {
        {{"127", "9", "58"}, true, ""},
        {{"1", "254", " 7 "}, true, ""},
        {{"", "", ""}, false, "Address1"},              // nothing received yet
        {{"127", "abc", "58"}, false, "Address2"},
        {{"127", "9", "0"}, false, "Address3"},
        {{"255", "9", "58"}, false, "Address1"},
        {{"127", "9", "5.5"}, false, "Address3"},
    };
    for (const Case &c : octetCases) {
        int out[3] = {};
        QString refusal;
        EXPECT_EQ(TUnitNetItem::ParseOctets(c.texts, out, &refusal), c.ok) << c.texts.join(',').toStdString();
        EXPECT_EQ(refusal.contains(QLatin1String(c.names)), true) << refusal.toStdString();
    }
    // Ports run from 1 to 65535. The refusal counts from 1, so a fault in texts[1] is reported as
    // No.2.
    const Case portCases[] = {
        {{"5010", "5011", "5012", "5013"}, true, ""},
        {{"1", "65535", "2", "3"}, true, ""},
        {{"5010", "", "5012", "5013"}, false, "No.2"},
        {{"0", "5011", "5012", "5013"}, false, "No.1"},
        {{"5010", "5011", "5012", "65536"}, false, "No.4"},
        {{"5010", "5011", "-5", "5013"}, false, "No.3"},
    };
    for (const Case &c : portCases) {
        int out[4] = {};
        QString refusal;
        EXPECT_EQ(TUnitNetItem::ParsePorts(c.texts, out, &refusal), c.ok) << c.texts.join(',').toStdString();
        EXPECT_EQ(refusal.contains(QLatin1String(c.names)), true) << refusal.toStdString();
    }
    // The PC's ports: anything that is no port gives the line's default.
    int pc[4] = {};
    TUnitNetItem::ParsePcPorts({"6000", "abc", "0", "70000"}, pc);
    EXPECT_EQ(std::vector<int>(pc, pc + 4), (std::vector<int> {6000, 5005, 5006, 5007}));
}

TEST(LanAddressSetting, BaseOctetNeverHoldsTheGroup)
{
    struct Case {
        int stored;
        bool held;
        int defaultAddr3;
        int base;
    };
    // The stored third octet may already include the group index, 0 to 15. It counts as base plus
    // group only if it lies that far above a valid held default: 70 - 55 = 15 gives 55, but 71 -
    // 55 = 16 leaves 71. A default of 300 is no octet and is ignored.
    const Case cases[] = {
        {57, true, 55, 55},         // stored by "Update" with group index 2
        {55, true, 55, 55},
        {70, true, 55, 55},         // group index 15
        {71, true, 55, 71},         // not the base plus a group: the file was edited by hand
        {50, true, 55, 50},
        {57, false, 0, 57},         // never updated: the stored octet
        {57, true, 300, 57},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TLanAddressSetting::BaseOctet(c.stored, c.held, c.defaultAddr3), c.base) << c.stored;
}

TEST(LanAddressSetting, UpdateStoresAddressAndBaseAndMovesTheLines)
{
    TempProgramFolder folder;
    const QString file = folder.File(QStringLiteral("Varomek.din"));
    TLinkSettings s;
    s.LanAddress = QStringLiteral("127.9.55.*");
    s.SettingsFile = file;
    TIniFile(file).WriteString(QStringLiteral("Communication"), QStringLiteral("LAN_IPAddress"), s.LanAddress);
    TWinComms comms(s);
    int octets[3] = {};
    ASSERT_TRUE(TLanAddressSetting::Present(comms, file, octets));
    EXPECT_EQ(std::vector<int>(octets, octets + 3), (std::vector<int> {127, 9, 55}));

    QString text;
    // The group index is added to the third octet, 55 + 2 = 57, and the sum goes to the file and
    // to the lines. The 55 is stored under its own key, so the base can be found again.
    EXPECT_EQ(TLanAddressSetting::Update(comms, file, 127, 9, 55, 2, &text), TLanAddressSetting::Updated);
    EXPECT_EQ(text, QStringLiteral("127.9.57.*"));
    const TIniFile ini(file);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Communication"), QStringLiteral("LAN_IPAddress"), QString()),
              QStringLiteral("127.9.57.*"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Communication"), QStringLiteral("LAN_DefaultAddr3"), QString()),
              QStringLiteral("55"));
    for (int k = 0; k < kLineCount; ++k)
        EXPECT_EQ(comms.Line(k)->OctetC(), 57) << k;
    // "Present" shows the base again, so a second "Update" keeps 57.
    ASSERT_TRUE(TLanAddressSetting::Present(comms, file, octets));
    // Were 57 presented here, the next Update would add the group once more and store 59.
    EXPECT_EQ(octets[2], 55);
    EXPECT_EQ(TLanAddressSetting::Update(comms, file, octets[0], octets[1], octets[2], 2, &text),
              TLanAddressSetting::Updated);
    EXPECT_EQ(text, QStringLiteral("127.9.57.*"));

    // Base 250 with group index 15 gives no octet: nothing changes.
    EXPECT_EQ(TLanAddressSetting::Update(comms, file, 127, 9, 250, 15), TLanAddressSetting::GroupTooHigh);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Communication"), QStringLiteral("LAN_IPAddress"), QString()),
              QStringLiteral("127.9.57.*"));
    EXPECT_EQ(comms.Line(0)->OctetC(), 57);
    EXPECT_TRUE(TLanAddressSetting::RefusalText(TLanAddressSetting::GroupTooHigh, 250, 15).contains(QLatin1String("265")));
}

namespace {
// A host whose threads are the rig's; records what each thread was doing at every step.
struct TRecordingLinkHost : ILinkHost {
    bool collecting = false;
    // Indexed by line. Lines without a thread stay null, so AnyActive has to skip them.
    TReceiveThread *threads[4] = {};
    bool Collecting() override { return collecting; }
    TReceiveThread *ReceiveThread(int line) override { return threads[line]; }
    bool AnyActive() const
    {
        for (TReceiveThread *t : threads)
            if (t && t->IsActive())
                return true;
        return false;
    }
};
}

TEST(LinkRestart, ThreadsStandStillWhileTheTableChangesAndPollAgainOnlyWhileCollecting)
{
    CollectionRig rig(TRigOptions().Units({1, 2}).Lines({0, 1}));
    ASSERT_TRUE(rig.started);
    // The threads are created idle and declared after the rig, so they are destroyed before the
    // comms and the ring they use.
    TReceiveThread t0(rig.Setup(), 0, nullptr, false);
    TReceiveThread t1(rig.Setup(), 1, nullptr, false);
    TRecordingLinkHost host;
    host.threads[0] = &t0;
    host.threads[1] = &t1;

    // The first pass restarts a link with running threads, the second one whose threads are
    // already stopped; the second must not start them.
    for (bool collecting : {true, false}) {
        SCOPED_TRACE(collecting ? "Collect ticked" : "Collect off");
        host.collecting = collecting;
        if (collecting) {
            ASSERT_TRUE(t0.Start(true));
            ASSERT_TRUE(t1.Start(true));
        }
        // Both flags start at the opposite of what is expected, so the test also fails if
        // RestartLink never calls the change function.
        bool activeDuringChange = true;
        bool openDuringChange = false;
        STCOMMUNICATION table {};
        table.Unit[1].Line = 0;                             // unit 2 moves to line 0
        // The order under test: stop the threads, change the table with the sockets still open,
        // reopen only the lines that units name, then start threads again if the host is
        // collecting.
        const bool opened = RestartLink(*rig.comms, &host, [&] {
            activeDuringChange = host.AnyActive();
            openDuringChange = rig.comms->IsLineOpen(1);
            rig.comms->SetCommunication(table);
        });
        EXPECT_TRUE(opened);
        EXPECT_FALSE(activeDuringChange);
        EXPECT_TRUE(openDuringChange);                      // closed only after the change
        EXPECT_EQ(t0.IsActive(), collecting);
        EXPECT_FALSE(t1.IsActive());                        // no unit left on line 1
        EXPECT_EQ(rig.comms->LineOfUnit(2), 0);
        EXPECT_TRUE(rig.comms->IsLineOpen(0));
        EXPECT_FALSE(rig.comms->IsLineOpen(1));             // nobody names it now
        table.Unit[1].Line = 1;
        rig.comms->SetCommunication(table);
        RestartLink(*rig.comms, nullptr);
        EXPECT_TRUE(rig.comms->IsLineOpen(1));
        t0.Stop();
    }
}

TEST(LinkRestart, PortHeldElsewhereIsReported)
{
    CollectionRig rig(TRigOptions().Units({1, 2}).Lines({0, 1}));
    ASSERT_TRUE(rig.started);
    int ports[kLineCount] = {5004, 5009, 5006, 5007};
    rig.comms->TransferPortArray(ports, 1);
    const int held = HoldPort(rig.loopback.Pc(), 5009);
    // One line that cannot bind makes the result false, but the others are opened all the same.
    EXPECT_FALSE(RestartLink(*rig.comms, nullptr));
    EXPECT_TRUE(rig.comms->IsLineOpen(0));
    EXPECT_FALSE(rig.comms->IsLineOpen(1));
    ::close(held);
    // The failed attempt keeps the chosen port, so once the port is free the same call succeeds on
    // 5009.
    EXPECT_TRUE(RestartLink(*rig.comms, nullptr));
    EXPECT_EQ(rig.comms->Line(1)->Port(), 5009);
}

TEST(LanAddressSetting, LinesTakeTheNewOctetsOnlyBetweenPolls)
{
    TLinkSettings s;
    s.LanAddress = QStringLiteral("127.9.55.*");
    TWinComms comms(s);
    ASSERT_TRUE(comms.BeginPoll(1));                    // line 1's thread is inside a poll
    // SetLanAddress blocks while a line is being polled, so it needs a thread of its own; this one
    // holds the poll and must stay free to end it.
    std::thread update([&comms] { comms.SetLanAddress(QStringLiteral("127.9.57.*")); });
    // The update waits for the line: the poll still sees the octets it began with.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!comms.IsLineRequested(1) && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    EXPECT_TRUE(comms.IsLineRequested(1));
    EXPECT_EQ(comms.Line(1)->OctetC(), 55);
    // Must come before the join: the update cannot finish until the poll releases the line.
    comms.EndPoll(1);
    update.join();
    for (int k = 0; k < kLineCount; ++k)
        EXPECT_EQ(comms.Line(k)->OctetC(), 57) << k;
}
