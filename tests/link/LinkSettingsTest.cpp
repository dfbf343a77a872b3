// The link's settings as people and older tools leave them in the main settings file: bytes in
// other encodings, numbers far out of range, and a FIFO where the file belongs.
#include "IniFile.h"
#include "ReceiveSetting.h"
#include "ReceiveThread.h"
#include "SettingsRecords.h"
#include "TempFolder.h"
#include "WinComms.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <future>
#include <thread>

namespace {

QByteArray Bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

class LinkSettingsFile : public ::testing::Test {
protected:
    void SetUp() override { ProgramFolder::SetProgramBaseName(QStringLiteral("Varomek")); }
    void TearDown() override { ProgramFolder::SetProgramBaseName(QString()); }
    TempProgramFolder folder_;
};

// Runs a reader on its own thread; a reader blocked on a FIFO is set free by opening the FIFO's
// other end, so a fault fails the test instead of hanging the suite.
template <typename F>
bool EndsWithoutAWriter(const QString &fifo, F reader)
{
    std::packaged_task<void()> task(reader);
    std::future<void> done = task.get_future();
    std::thread t(std::move(task));
    const bool ended = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!ended) {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    t.join();
    return ended;
}

} // namespace

TEST_F(LinkSettingsFile, LinesTheLinkDoesNotChangeKeepTheirBytes)
{
    // A Latin-1 comment, a CP932 work-position name in a section the link never touches, CR LF
    // line ends and no line end after the last line.
    const QByteArray before = QByteArray(
        "; r\xe9glage de la ligne 3\r\n"
        "[WorkPositionName]\r\n"
        "No01=\x83\x76\x83\x8c\x83\x58\x82\x50\r\n"
        "[TWinComms]\r\n"
        "RetryCount=2147483647\r\n"
        "Timeout=50\r\n"
        "[Communication]\r\n"
        "LAN_IPAddress=127.0.55.*\r\n"
        "LocalAddress=\r\n"
        "Note=\xe9t\xe9");
    const QString path = MainSettingsFile();
    ASSERT_TRUE(WriteBytes(path, before));

    const TLinkSettings s = ReadLinkSettings();
    EXPECT_EQ(s.RetryCount, kMaxRetryCount);
    const QByteArray after = Bytes(path);
    // Only the clamped value changed; the keys the link adds follow its section's last key.
    QByteArray expected = before;
    expected.replace("RetryCount=2147483647\r\nTimeout=50\r\n",
                     "RetryCount=100\r\nTimeout=50\r\nVMK_VMKNumeCount=2700\r\nVMK_VMKWaveCount=25\r\n");
    EXPECT_EQ(after, expected);

    // Read again, nothing is left to change: the file keeps every byte.
    ReadLinkSettings();
    EXPECT_EQ(Bytes(path), expected);
}

TEST_F(LinkSettingsFile, NumbersFarOutOfRangeAreClampedToWhatTheirUsersTake)
{
    struct Case {
        const char *section, *key, *text;
        int TLinkSettings::*field;
        int expected;
    };
    const Case cases[] = {
        {"TWinComms", "RetryCount", "2147483647", &TLinkSettings::RetryCount, kMaxRetryCount},
        {"TWinComms", "RetryCount", "-1", &TLinkSettings::RetryCount, 0},
        {"TWinComms", "RetryCount", "0x7FFFFFFF", &TLinkSettings::RetryCount, kMaxRetryCount},
        {"TWinComms", "RetryCount", "99999999999", &TLinkSettings::RetryCount, 3},   // no int: default
        {"TWinComms", "Timeout", "-2147483648", &TLinkSettings::Timeout, 1},
        {"TWinComms", "Timeout", "2147483647", &TLinkSettings::Timeout, kMaxTimeoutMs},
        {"TWinComms", "VMK_VMKNumeCount", "2147483647", &TLinkSettings::NumeCount, 65535},
        {"TWinComms", "VMK_VMKNumeCount", "0", &TLinkSettings::NumeCount, 1},
        {"TWinComms", "VMK_VMKWaveCount", "-25", &TLinkSettings::WaveCount, 1},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(WriteBytes(MainSettingsFile(), QByteArray("[") + c.section + "]\n" + c.key + "=" + c.text + "\n"));
        const TLinkSettings s = ReadLinkSettings();
        EXPECT_EQ(s.*c.field, c.expected) << c.key << "=" << c.text;
    }

    ASSERT_TRUE(WriteBytes(MainSettingsFile(), "[PortArray]\n1=70000\n2=-5\n3=0\n"));
    TLinkSettings s = ReadLinkSettings();
    EXPECT_EQ(s.Ports[0], 65535);
    EXPECT_EQ(s.Ports[1], 1);
    EXPECT_EQ(s.Ports[2], 1);
    EXPECT_EQ(s.Ports[3], 5007);

    // Settings built elsewhere (tests, tools) cannot overflow the lines either.
    s.RetryCount = INT_MAX;
    s.Timeout = -1;
    s.SettingsFile.clear();
    TWinComms comms(s);
    EXPECT_EQ(comms.Line(0)->Attempts(), kMaxRetryCount + 1);
    EXPECT_EQ(comms.Line(0)->TimeoutMs(), 0);

    ASSERT_TRUE(WriteBytes(MainSettingsFile(),
                           "[ReceiveThread]\nSpindleWaitingInterval=2147483647\nErrorPacketClearTime=-1\n"
                           "ReceiveErrorInterval=-2147483648\nErrorReconnect=2147483647\n"));
    const TReceiveThreadSettings r = TReceiveThreadSettings::ReadWrite(MainSettingsFile());
    EXPECT_EQ(r.SpindleWaitingInterval, 60000);
    EXPECT_EQ(r.ErrorPacketClearTime, 0);
    EXPECT_EQ(r.ReceiveErrorInterval, 0);
    EXPECT_EQ(r.ErrorReconnect, 1000000);
}

TEST_F(LinkSettingsFile, AFifoInPlaceOfASettingsOrRecordFileFailsAtOnce)
{
    const QString settings = MainSettingsFile();
    const QString records = folder_.File(QStringLiteral("ReceiveSetting.ddt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(records).constData(), 0600), 0);

    TLinkSettings s;
    ASSERT_TRUE(EndsWithoutAWriter(settings, [&] { s = ReadLinkSettings(); }))
        << "the reader waited for a writer on the FIFO";
    EXPECT_EQ(s.RetryCount, 3);      // the defaults, and the FIFO left as it is
    bool readable = true, written = true;
    ASSERT_TRUE(EndsWithoutAWriter(settings, [&] {
        TMemIniFile ini(settings);
        readable = ini.Readable();
        ini.WriteInteger(QStringLiteral("TWinComms"), QStringLiteral("RetryCount"), 1);
        written = ini.UpdateFile();
    }));
    EXPECT_FALSE(readable);
    EXPECT_FALSE(written);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(settings).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "never replaced by a written file";

    TReceiveSettingTable table;
    bool loaded = true, unreadable = false;
    ASSERT_TRUE(EndsWithoutAWriter(records, [&] { loaded = table.Load(records, &unreadable); }));
    EXPECT_FALSE(loaded);
    // Set aside as .bad: a later save writes a file of its own and the FIFO is kept beside it.
    EXPECT_FALSE(unreadable);
    ASSERT_EQ(::lstat(QFile::encodeName(records + QStringLiteral(".bad")).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_FALSE(QFileInfo::exists(records));
    EXPECT_FALSE(table.IsEnabled(1));
}

// A main settings file that is there but holds no section (damaged, or not a settings file at
// all) is read as the defaults and keeps every byte: settings that could not be read are not
// written back over it.
TEST_F(LinkSettingsFile, ADamagedSettingsFileIsNotRewritten)
{
    QByteArray random(4096, '\0');
    for (int i = 0; i < random.size(); ++i)
        random[i] = char((i * 131 + 7) % 251);
    random.replace('[', 'x');       // no line starts a section
    const QByteArray damaged[] = {QByteArray(2048, '\0'), random, QByteArray("not a settings file\n")};
    for (const QByteArray &bytes : damaged) {
        ASSERT_TRUE(WriteBytes(MainSettingsFile(), bytes));
        const TLinkSettings s = ReadLinkSettings();
        EXPECT_EQ(s.RetryCount, 3);
        EXPECT_EQ(s.Timeout, 50);
        EXPECT_EQ(Bytes(MainSettingsFile()), bytes) << bytes.left(20).toHex().toStdString();
    }
    // A missing or empty file still gets the link's keys, as before.
    ASSERT_TRUE(WriteBytes(MainSettingsFile(), QByteArray()));
    ReadLinkSettings();
    EXPECT_TRUE(Bytes(MainSettingsFile()).contains("RetryCount=3"));
}
