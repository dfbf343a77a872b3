/*
 * Gives the program's threads word access to the units' memory over four lines. An access runs
 * through Transfer, which finds the unit's line, takes it with AcquireLine, sends, gives it back
 * and leaves a result code for the calling thread. Receive threads take the same mutex through
 * BeginPoll and EndPoll, and the requests and pollWanted marks settle who goes next. A job's
 * scope, kept per thread, lets a cancel end waits and refuse further accesses. Handshake claims
 * and unit holds are separate counters beside the line locks. The constructor prepares the lines,
 * but they are opened by OpenSockets.
 */
#include "WinComms.h"

#include "BindAddress.h"

#include "AtomicFile.h"
#include "CommaText.h"
#include "IniFile.h"
#include "ProgramFolder.h"
#include "TransferHost.h"

#include <QFile>
#include <QStringList>
#include <QFileInfo>
#include <QTextStream>

#include <functional>
#include <thread>

namespace {
// Kept per thread, so a code read after an access belongs to that caller and not to another
// thread's transfer.
thread_local int gLastCode = LINK_OTHER;
// How long a screen access lets a waiting poll go first, at most.
constexpr int64_t kPollTurnWaitMs = 200;
thread_local ITransferScope *gScope = nullptr;
// A count and not a flag, so shields can nest: a cancel is seen again once the last shield on this
// thread is gone.
thread_local int gShields = 0;

bool ScopeCancelled()
{
    return gScope && gShields == 0 && gScope->CancelRequested();
}

uint64_t CallerOwner()
{
    if (gScope)
        return gScope->Owner();
    // Outside a job every thread is its own owner; odd, so it never equals a job's number.
    return (std::hash<std::thread::id>()(std::this_thread::get_id()) << 1) | 1u;
}

const QString kTWinComms = QStringLiteral("TWinComms");
const QString kPortArray = QStringLiteral("PortArray");
const QString kCommunication = QStringLiteral("Communication");

// One decimal octet 0..255, digits only.
bool ParseOctet(const QString &text, int *out)
{
    if (text.isEmpty() || text.size() > 3)
        return false;
    // With three digits at most the value stays below 1000 and cannot overflow. Leading zeros
    // pass, so 007 gives 7, while 256 fails the range test.
    int value = 0;
    for (QChar ch : text) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
        value = value * 10 + (ch.unicode() - '0');
    }
    if (value > 255)
        return false;
    *out = value;
    return true;
}
}

constexpr int TWinComms::DefaultPorts[kLineCount];

TWinComms *WinComms = nullptr;

TLinkSettings ReadLinkSettings()
{
    TLinkSettings s;
    s.SettingsFile = MainSettingsFile();
    TMemIniFile ini(s.SettingsFile);
    // Clamped to what the lines and a unit's rings can take: RetryCount + 1 attempts must not
    // overflow, and ring sizes are 16-bit word values of the unit.
    s.RetryCount = ini.ReadIntegerIn(kTWinComms, QStringLiteral("RetryCount"), 3, 0, kMaxRetryCount);
    s.Timeout = ini.ReadIntegerIn(kTWinComms, QStringLiteral("Timeout"), 50, 1, kMaxTimeoutMs);
    s.NumeCount = ini.ReadIntegerIn(kTWinComms, QStringLiteral("VMK_VMKNumeCount"), kNumeRingSize80, 1, 65535);
    s.WaveCount = ini.ReadIntegerIn(kTWinComms, QStringLiteral("VMK_VMKWaveCount"), kWaveRingSize, 1, 65535);
    for (int k = 0; k < kLineCount; ++k)
        s.Ports[k] = ini.ReadIntegerIn(kPortArray, QString::number(k + 1), TWinComms::DefaultPorts[k], 1, 65535);
    s.LanAddress = ini.ReadString(kCommunication, QStringLiteral("LAN_IPAddress"),
                                  QString::asprintf("192.168.%d.*", TWinComms::BaseThirdOctet));
    s.LocalAddress = ini.ReadString(kCommunication, QStringLiteral("LocalAddress"), QString());
    // The lines of the communication table, read by the same rule as the settings object reads
    // them (a value that is not a line 0..3 means line 0); the program hands its own table over.
    s.Communication.GroupIndex = ini.ReadInteger(kCommunication, QStringLiteral("GroupIndex"), 0);
    if (s.Communication.GroupIndex < 0 || s.Communication.GroupIndex > 15)
        s.Communication.GroupIndex = 0;
    for (int n = 1; n <= kUnitCount; ++n) {
        const QStringList fields =
            CommaTextSplit(ini.ReadString(kCommunication, QString::asprintf("%2.2d", n), QStringLiteral("0")));
        bool ok = false;
        const int line = fields.value(0).trimmed().toInt(&ok);
        s.Communication.Unit[n - 1].Line = ok && line >= 0 && line < kLineCount ? line : 0;
    }
    // Settings this could not read are not written: a file that is there but holds no section
    // (damaged, or not a settings file at all) keeps its bytes, and the keys above read as
    // their defaults.
    const bool damaged = !ini.Readable() || (QFileInfo(s.SettingsFile).size() > 0 && ini.ReadSections().isEmpty());
    if (!damaged) {
        ini.WriteInteger(kTWinComms, QStringLiteral("RetryCount"), s.RetryCount);
        ini.WriteInteger(kTWinComms, QStringLiteral("Timeout"), s.Timeout);
        ini.WriteInteger(kTWinComms, QStringLiteral("VMK_VMKNumeCount"), s.NumeCount);
        ini.WriteInteger(kTWinComms, QStringLiteral("VMK_VMKWaveCount"), s.WaveCount);
        // Written only when the key is absent, so it shows up in the file without replacing a bind
        // address entered there.
        if (!ini.ValueExists(kCommunication, QStringLiteral("LocalAddress")))
            ini.WriteString(kCommunication, QStringLiteral("LocalAddress"), QString());
        ini.UpdateFile();
    }

    s.WaveChannelFile = WaveChannelFileName();
    s.BackupExceptionFile = ProgramFolder::File(QStringLiteral("BackupException.dls"));
    return s;
}

QString WaveChannelFileName()
{
    const bool debug = TIniFile(ProgramFolder::File(QStringLiteral("Forms.din")))
                           .ReadBool(QStringLiteral("Main"), QStringLiteral("MainMenu_Debug"), false);
    return ProgramFolder::File(debug ? QStringLiteral("WaveSelect.dls") : QStringLiteral("WaveSelect_s.dls"));
}

std::vector<TWaveChannel> LoadWaveChannels(const QString &fileName)
{
    std::vector<TWaveChannel> list;
    QByteArray bytes;
    // Regular files only: a FIFO in the list's place fails instead of blocking the start.
    if (!ReadFileBytes(fileName, &bytes, kTextFileLimit))
        return list;
    QTextStream in(&bytes, QIODevice::ReadOnly | QIODevice::Text);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Short lines are dropped along with the semicolon ones: an entry such as 5,1,Flow has 8
        // characters and is not loaded.
        if (line.startsWith(QLatin1Char(';')) || line.size() < 10)
            continue;
        // Commas and blanks outside quotes both separate fields.
        const QStringList fields = CommaTextSplit(line);
        bool ok = false;
        const int code = fields.value(0).toInt(&ok);
        if (!ok || code < 0)
            continue;
        TWaveChannel c;
        c.Code = code;
        // A missing or non-numeric scale becomes 0, the 16.16 form; only a bad code drops the
        // whole line.
        c.Scale = fields.size() > 1 ? fields.at(1).toInt() : 0;
        c.Name = fields.value(2);
        list.push_back(c);
    }
    return list;
}

TWinComms::TWinComms(const TLinkSettings &settings, IClock &clock)
    : clock_(clock), settings_(settings), ownHost_(std::make_unique<TTransferHostValues>())
{
    for (int k = 0; k < LineCount; ++k) {
        ports_[k].store(settings_.Ports[k]);
        lines_[k] = std::make_unique<TWinSocket>(clock_);
        // The setting counts further attempts, so 3 becomes 4 attempts in all. The clamp is
        // repeated because settings can also be built without ReadLinkSettings.
        lines_[k]->SetRetry(IniClamp(settings_.RetryCount, 0, kMaxRetryCount) + 1,
                            IniClamp(settings_.Timeout, 0, kMaxTimeoutMs));
        lines_[k]->SetBindAddress(settings_.LocalAddress.trimmed().toStdString());
    }
    numeCount_ = settings_.NumeCount;
    waveCount_ = settings_.WaveCount;
    // The lines must exist by now, because this ends in ApplyAddress. The address text is still
    // empty and therefore refused, so the lines get octets of -1 until SetLanAddress below
    // supplies the real ones.
    SetCommunication(settings_.Communication);
    SetLanAddress(settings_.LanAddress);
    waveChannels_ = LoadWaveChannels(settings_.WaveChannelFile);
}

TWinComms::~TWinComms() { CloseSockets(); }

void TWinComms::SetCommunication(const STCOMMUNICATION &table)
{
    for (int n = 1; n <= kUnitCount; ++n) {
        const int line = table.Unit[n - 1].Line;
        lineOfUnit_[n].store(ValidLine(line) ? line : 0);
    }
    groupIndex_.store(table.GroupIndex);
    ApplyAddress();
}

int TWinComms::LineOfUnit(int unit, int *groupOctet) const
{
    if (groupOctet)
        *groupOctet = groupIndex_.load() + BaseThirdOctet;
    if (unit >= 1 && unit <= kUnitCount)
        return lineOfUnit_[unit].load();
    return 0;
}

TWinSocket *TWinComms::Line(int line) { return ValidLine(line) ? lines_[line].get() : nullptr; }

bool TWinComms::IsLineOpen(int line) const { return ValidLine(line) && lines_[line]->IsOpen(); }

int TWinComms::Port(int line) const { return ValidLine(line) ? ports_[line].load() : 0; }

bool TWinComms::OpenSockets()
{
    int users[LineCount] = {};
    for (int n = 1; n <= kUnitCount; ++n)
        ++users[lineOfUnit_[n].load()];
    users[0] = users[0] > 0 ? users[0] : 1;
    // Without a LocalAddress the lines listen only on the PC's own address on the units' network
    // when it has one, so other networks of the PC cannot reach them.
    std::vector<TAdapterInfo> interfaces;
    if (settings_.LocalAddress.trimmed().isEmpty()) {
        TSystemAdapterSource system;
        (adapters_ ? adapters_ : static_cast<IAdapterSource *>(&system))->ReadInterfaces(interfaces);
    }
    const TWinSocket &first = *lines_[0];
    const std::string bind = ChooseBindAddress(settings_.LocalAddress, first.OctetA(), first.OctetB(),
                                               first.OctetC(), interfaces);
    bool all = true;
    for (int k = 0; k < LineCount; ++k) {
        if (users[k] == 0)
            continue;
        // Never under a transfer of this line.
        if (!AcquireLine(k)) {
            all = false;
            continue;
        }
        // A line that is already open keeps its socket, so a changed port or bind address takes
        // effect only after the line was closed.
        if (!lines_[k]->IsOpen()) {
            lines_[k]->SetBindAddress(bind);
            if (!lines_[k]->Open(ports_[k].load()))
                all = false;
        }
        ReleaseLine(k);
    }
    return all;
}

QString TWinComms::UnopenedPorts() const
{
    bool used[LineCount] = {true};
    for (int n = 1; n <= kUnitCount; ++n)
        used[lineOfUnit_[n].load()] = true;
    QStringList ports;
    for (int k = 0; k < LineCount; ++k)
        if (used[k] && !lines_[k]->IsOpen())
            ports << QString::number(ports_[k].load());
    return ports.join(QStringLiteral(", "));
}

void TWinComms::CloseSockets()
{
    for (int k = 0; k < LineCount; ++k) {
        if (!lines_[k]->IsOpen())
            continue;
        // Taking the line first keeps the socket from being closed under a running poll or
        // transfer.
        if (AcquireLine(k)) {
            lines_[k]->Close();
            ReleaseLine(k);
        }
    }
}

bool TWinComms::AcquireLine(int line)
{
    if (!ValidLine(line))
        return false;
    LineState &st = lineState_[line];
    // A thread stores only its own id here, so an equal id proves that the hold is ours and that
    // depth may be touched. Giving way to a poll at this point would be a pure loss of time,
    // because the poll needs the mutex this thread holds.
    if (st.holder.load() == std::this_thread::get_id()) {
        // Ours already: the access is part of the hold.
        st.requests.fetch_add(1);
        st.mutex.lock();
        ++st.depth;
        return true;
    }
    // The clock starts before the poll's turn, so the up to 200 ms spent there count towards the
    // 3,000 ms limit.
    const int64_t start = clock_.NowMs();
    // A poll that asked for its turn gets it before this access (never longer than one poll's
    // own wait; the thread clears the wish when it gives up).
    while (st.pollWanted.load() && clock_.NowMs() - start < kPollTurnWaitMs && !ScopeCancelled())
        clock_.SleepMs(1);
    // Raised only after the poll had its turn, since BeginPoll refuses while the count is above 0.
    // From here on new polls are held off, and each way out has to lower the count again: the
    // failure branch below, or ReleaseLine after a success.
    st.requests.fetch_add(1);
    for (;;) {
        if (st.mutex.try_lock()) {
            st.depth = 1;
            st.holder.store(std::this_thread::get_id());
            return true;
        }
        // A cancelled job stops waiting for the line too.
        if (clock_.NowMs() - start >= HandOffLimitMs || ScopeCancelled()) {
            st.requests.fetch_sub(1);
            return false;
        }
        clock_.SleepMs(1);
    }
}

void TWinComms::ReleaseLine(int line)
{
    if (!ValidLine(line))
        return;
    LineState &st = lineState_[line];
    // Call this once per successful AcquireLine, on the same thread. The holder is cleared before
    // the unlock, because afterwards another thread may already have stored its own id, which this
    // would wipe out.
    if (--st.depth == 0)
        st.holder.store(std::thread::id());
    st.mutex.unlock();
    st.requests.fetch_sub(1);
}

// Accesses made during the hold nest through the first branch of AcquireLine, so the caller can
// read, wait and write again with no poll in between. The broadcast unit is refused here and
// leaves LINK_OTHER.
int TWinComms::HoldLineOf(int unit)
{
    gLastCode = LINK_OTHER;
    if (unit < 1 || unit > kUnitCount)
        return -1;
    const int line = LineOfUnit(unit);
    if (AcquireLine(line))
        return line;
    gLastCode = ScopeCancelled() ? LINK_CANCELLED : -1;
    return -1;
}

bool TWinComms::WaitLineIdle(int line)
{
    if (!AcquireLine(line))
        return false;
    ReleaseLine(line);
    return true;
}

bool TWinComms::BeginPoll(int line)
{
    if (!ValidLine(line))
        return false;
    LineState &st = lineState_[line];
    if (st.requests.load() > 0 || !st.mutex.try_lock())
        return false;
    // A screen request that came between the look and the lock goes first.
    if (st.requests.load() > 0) {
        st.mutex.unlock();
        return false;
    }
    st.polling.store(true);
    // The wish is met, so screen accesses in AcquireLine stop giving way and queue for the mutex
    // instead.
    st.pollWanted.store(false);
    return true;
}

bool TWinComms::BeginPollWaiting(int line, int maxWaitMs)
{
    if (BeginPoll(line))
        return true;
    if (!ValidLine(line) || maxWaitMs <= 0)
        return false;
    LineState &st = lineState_[line];
    // While the wish stands, AcquireLine waits before it raises its request count, which opens the
    // gap BeginPoll needs between two accesses. It has to be withdrawn on giving up, or later
    // accesses would go on losing up to 200 ms.
    st.pollWanted.store(true);
    const int64_t start = clock_.NowMs();
    while (clock_.NowMs() - start < maxWaitMs) {
        clock_.SleepMs(1);
        if (BeginPoll(line))
            return true;
    }
    st.pollWanted.store(false);
    return false;
}

void TWinComms::EndPoll(int line)
{
    if (!ValidLine(line))
        return;
    // Cleared while the mutex is still held, so it cannot erase the mark of a poll that starts
    // right after the unlock.
    lineState_[line].polling.store(false);
    lineState_[line].mutex.unlock();
}

bool TWinComms::IsLineRequested(int line) const { return ValidLine(line) && lineState_[line].requests.load() > 0; }

bool TWinComms::IsLinePolling(int line) const { return ValidLine(line) && lineState_[line].polling.load(); }

int TWinComms::LastCode() { return gLastCode; }

bool TWinComms::Transfer(bool write, int unit, int index, int count, const char *address, uint16_t *words)
{
    gLastCode = LINK_OTHER;
    // The broadcast unit passes for writes only. A refused unit number leaves LINK_OTHER and sends
    // nothing.
    if (!(unit >= 1 && unit <= kUnitCount) && !(write && unit == TWinSocket::BroadcastUnit))
        return false;
    // A cancelled job sends nothing more; the access on the wire before it finished by its rules.
    if (ScopeCancelled()) {
        gLastCode = LINK_CANCELLED;
        return false;
    }
    const int line = LineOfUnit(unit);
    if (!AcquireLine(line)) {
        // Here -1 says that the line stayed busy for the whole wait, so a caller can tell this
        // from a cancelled job.
        gLastCode = ScopeCancelled() ? LINK_CANCELLED : -1;
        return false;
    }
    TWinSocket &s = *lines_[line];
    const int code = write ? s.WriteWords(unit, count, address, words, index)
                           : s.ReadWords(unit, count, address, words, index);
    ReleaseLine(line);
    gLastCode = code;
    return code == LINK_OK;
}

bool TWinComms::WriteWords(int unit, int index, int count, const char *address, const uint16_t *words)
{
    return Transfer(true, unit, index, count, address, const_cast<uint16_t *>(words));
}

bool TWinComms::ReadWords(int unit, int index, int count, const char *address, uint16_t *words)
{
    return Transfer(false, unit, index, count, address, words);
}

bool TWinComms::ParseLanAddress(const QString &text, int *a, int *b, int *c, int *d)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    int v[4] = {};
    for (int i = 0; i < 3; ++i)
        if (!ParseOctet(parts.at(i), &v[i]))
            return false;
    // 999 lies outside the octet range, so a star cannot be taken for a real last part:
    // 192.168.55.* gives 192, 168, 55 and 999. Results are handed out only after all four parts
    // passed, so a refused text leaves the caller's values alone.
    if (parts.at(3) == QLatin1String("*"))
        v[3] = 999;
    else if (!ParseOctet(parts.at(3), &v[3]))
        return false;
    if (a)
        *a = v[0];
    if (b)
        *b = v[1];
    if (c)
        *c = v[2];
    if (d)
        *d = v[3];
    return true;
}

bool TWinComms::ComposeLanAddress(int a, int b, int c, int groupIndex, QString *text)
{
    // The sum has to remain an octet: 250 with group 5 gives 255, while 250 with group 6 is
    // refused and the text is left as it was.
    if (a < 0 || a > 255 || b < 0 || b > 255 || c < 0 || groupIndex < 0 || c + groupIndex > 255)
        return false;
    if (text)
        *text = QString::asprintf("%d.%d.%d.*", a, b, c + groupIndex);
    return true;
}

// Mind the parameter order a, b, d, c: the third pointer receives the last part and the fourth the
// third octet. With a settings file the value comes from that file, so it can differ from the
// address the lines use until SetLanAddress is called.
bool TWinComms::ReadLanAddress(int *a, int *b, int *d, int *c) const
{
    QString text;
    if (!settings_.SettingsFile.isEmpty()) {
        text = TIniFile(settings_.SettingsFile)
                   .ReadString(kCommunication, QStringLiteral("LAN_IPAddress"),
                               QString::asprintf("192.168.%d.*", BaseThirdOctet));
    } else {
        std::lock_guard<std::mutex> lock(lanMutex_);
        text = lanAddress_;
    }
    return ParseLanAddress(text, a, b, c, d);
}

// Changes the address in memory only; the settings file is not written here. A refused text is
// stored as well, and ApplyAddress then takes the octets away from the lines.
bool TWinComms::SetLanAddress(const QString &text)
{
    {
        std::lock_guard<std::mutex> lock(lanMutex_);
        lanAddress_ = text;
    }
    ApplyAddress();
    int a = 0;
    return ParseLanAddress(text, &a, nullptr, nullptr, nullptr);
}

void TWinComms::ApplyAddress()
{
    // Copied out under the lock, so lanMutex_ is not held during the waits below, which can last
    // up to 3,000 ms for each line.
    QString text;
    {
        std::lock_guard<std::mutex> lock(lanMutex_);
        text = lanAddress_;
    }
    int a = -1, b = -1, c = -1, d = 0;
    // A refused address leaves the lines without one: nothing is sent anywhere.
    if (!ParseLanAddress(text, &a, &b, &c, &d))
        a = b = c = -1;
    // Index 0 gives 55, and index 2 gives 57.
    const int group = groupIndex_.load() + BaseThirdOctet;
    for (int k = 0; k < LineCount; ++k) {
        if (!lines_[k])
            continue;
        // Between two polls, so no poll reads a unit at one address and acknowledges at another.
        // A line that cannot be had in time still changes: each frame takes the octets whole.
        const bool held = AcquireLine(k);
        lines_[k]->SetAddress(group, a, b, c);
        if (held)
            ReleaseLine(k);
    }
}

bool TWinComms::TransferPortArray(int ports[kLineCount], int direction)
{
    if (direction != 0 && direction != 1)
        return false;
    const QString file = settings_.SettingsFile;
    if (direction == 0) {
        // The caller's values serve as defaults, so they have to be filled in before the call.
        // Without a settings file they come back unchanged.
        if (!file.isEmpty()) {
            TIniFile ini(file);
            for (int k = 0; k < kLineCount; ++k)
                ports[k] = ini.ReadIntegerIn(kPortArray, QString::number(k + 1), ports[k], 1, 65535);
        }
        return true;
    }
    if (!file.isEmpty()) {
        TMemIniFile ini(file);
        for (int k = 0; k < kLineCount; ++k)
            ini.WriteInteger(kPortArray, QString::number(k + 1), ports[k]);
        // The file comes first: when it cannot be saved, the call fails and the ports in memory
        // stay as they were. New numbers reach a socket only when OpenSockets next opens a closed
        // line.
        if (!ini.UpdateFile())
            return false;
    }
    for (int k = 0; k < kLineCount; ++k)
        ports_[k].store(ports[k]);
    return true;
}

bool TWinComms::FindWaveChannel(int code, int *scale, QString *name) const
{
    // Channels are searched in file order, so the first entry wins when a code is listed twice.
    for (const TWaveChannel &c : waveChannels_) {
        if (c.Code == code) {
            if (scale)
                *scale = c.Scale;
            if (name)
                *name = c.Name;
            return true;
        }
    }
    return false;
}

ITransferScope *TWinComms::CurrentScope() { return gScope; }

void TWinComms::SetCurrentScope(ITransferScope *scope) { gScope = scope; }

bool TWinComms::Wait(int64_t ms)
{
    if (!gScope) {
        clock_.SleepMs(ms);
        return true;
    }
    // In slices, so a cancel ends the wait within one of them.
    constexpr int64_t kSliceMs = 10;
    // The end is fixed in advance, so sleeps that run long do not add up. With exact sleeps a wait
    // of 25 ms is split into 10, 10 and 5.
    const int64_t end = clock_.NowMs() + ms;
    for (;;) {
        if (ScopeCancelled()) {
            gLastCode = LINK_CANCELLED;
            return false;
        }
        const int64_t left = end - clock_.NowMs();
        if (left <= 0)
            return true;
        clock_.SleepMs(left < kSliceMs ? left : kSliceMs);
    }
}

THandshakeClaim TWinComms::Claim(int unit, THandshake which)
{
    THandshakeClaim claim;
    const int k = static_cast<int>(which);
    if (unit < 1 || unit > kUnitCount || k < 0 || k >= kHandshakeCount)
        return claim;
    const uint64_t me = CallerOwner();
    std::lock_guard<std::mutex> lock(claimsMutex_);
    TClaim &c = claims_[unit][k];
    // The same owner may enter again, which only raises the depth; the handshake is free once each
    // of its claim objects has released its share. Another owner is refused at once instead of
    // waiting, so two transfers cannot block each other by holding one handshake each.
    if (c.depth > 0 && c.owner != me) {
        gLastCode = LINK_HELD;
        return claim;
    }
    c.owner = me;
    ++c.depth;
    claim.comms_ = this;
    claim.unit_ = unit;
    claim.which_ = which;
    return claim;
}

bool TWinComms::IsHandshakeHeld(int unit, THandshake which) const
{
    const int k = static_cast<int>(which);
    if (unit < 1 || unit > kUnitCount || k < 0 || k >= kHandshakeCount)
        return false;
    std::lock_guard<std::mutex> lock(claimsMutex_);
    return claims_[unit][k].depth > 0;
}

void TWinComms::ReleaseClaim(int unit, THandshake which)
{
    std::lock_guard<std::mutex> lock(claimsMutex_);
    TClaim &c = claims_[unit][static_cast<int>(which)];
    // The depth test makes a surplus release harmless to the count, and the owner is forgotten
    // only with the last share.
    if (c.depth > 0 && --c.depth == 0)
        c.owner = 0;
}

THandshakeClaim &THandshakeClaim::operator=(THandshakeClaim &&other) noexcept
{
    if (this != &other) {
        // Whatever this object held is given back first. The source then loses its pointer, so the
        // moved claim is released once and not by both objects. The move constructor comes through
        // here too, with nothing to release yet.
        Release();
        comms_ = other.comms_;
        unit_ = other.unit_;
        which_ = other.which_;
        other.comms_ = nullptr;
    }
    return *this;
}

void THandshakeClaim::Release()
{
    if (comms_)
        comms_->ReleaseClaim(unit_, which_);
    // Cleared so that a later Release, such as the destructor's, does nothing.
    comms_ = nullptr;
}

// A shield has to end on the thread where it began, because the count is per thread.
TCancelShield::TCancelShield() { ++gShields; }

TCancelShield::~TCancelShield() { --gShields; }

void TWinComms::SetTransferHost(ITransferHost *host) { host_.store(host); }

// With no host set, the built-in one answers, so callers need no null test. A host that was set is
// not owned here and has to outlive its use.
ITransferHost &TWinComms::Host() const
{
    ITransferHost *host = host_.load();
    return host ? *host : *ownHost_;
}

void TWinComms::HoldUnit(int unit)
{
    if (unit >= 1 && unit <= kUnitCount)
        unitHeld_[unit].fetch_add(1);
}

void TWinComms::ReleaseUnit(int unit)
{
    if (unit >= 1 && unit <= kUnitCount && unitHeld_[unit].load() > 0)
        unitHeld_[unit].fetch_sub(1);
}

bool TWinComms::IsUnitHeld(int unit) const
{
    return unit >= 1 && unit <= kUnitCount && unitHeld_[unit].load() > 0;
}

// Taken from the host's receive record, so the answer depends on the host that is set at the time.
bool TWinComms::Is60Word(int unit) const
{
    return Host().ReceiveRecord(unit).Version == RESULT_LAYOUT_60;
}
