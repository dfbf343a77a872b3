#pragma once
// The one controller access object: four lines, the unit-to-line map, word reads and writes of
// any unit's memory for every screen, and the hand-off of each line with its receive thread.
#include "Clock.h"
#include "SettingsRecords.h"
#include "UnitAddressMap.h"
#include "WinSocket.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// Upper bounds of the link's settings: further attempts per frame and the answer time-out.
constexpr int kMaxRetryCount = 100;
constexpr int kMaxTimeoutMs = 60000;

// What TWinComms is built from: the keys of its own sections, the PC-side network and the
// communication table. ReadLinkSettings fills it from the program folder; tests build it.
struct TLinkSettings {
    int RetryCount = 3;                     // TWinComms/RetryCount: further attempts per frame
    int Timeout = 50;                       // TWinComms/Timeout: answer time-out, ms
    int NumeCount = kNumeRingSize80;        // TWinComms/VMK_VMKNumeCount
    int WaveCount = kWaveRingSize;          // TWinComms/VMK_VMKWaveCount
    int Ports[kLineCount] = {5004, 5005, 5006, 5007};   // PortArray/1..4
    QString LanAddress = QStringLiteral("192.168.55.*");  // Communication/LAN_IPAddress
    QString LocalAddress;                   // Communication/LocalAddress: bind address, empty = any
    STCOMMUNICATION Communication {};       // unit lines and GroupIndex
    QString WaveChannelFile;                // WaveSelect.dls or WaveSelect_s.dls; empty = no list
    QString SettingsFile;                   // main settings file; empty = keep everything in memory
};

// Reads the settings of the program folder: section TWinComms (its four keys written back so they
// always appear in the file), PortArray, LAN_IPAddress and LocalAddress of Communication, the
// communication table's lines and GroupIndex, and the wave-channel file chosen by MainMenu_Debug
// of section Main of Forms.din.
TLinkSettings ReadLinkSettings();

// One selectable extra wave channel of WaveSelect(_s).dls.
struct TWaveChannel {
    int Code = 0;        // 0..127
    int Scale = 0;       // 0 = 16.16; 1..4 = divide by 1, 10, 100, 1000
    QString Name;
};
std::vector<TWaveChannel> LoadWaveChannels(const QString &fileName);

// The transfer running on the calling thread, when it runs inside a transfer job: word accesses
// and fixed waits look at its cancel, and the unit handshakes it takes are held in its name.
class ITransferScope {
public:
    virtual ~ITransferScope() = default;
    // True once the job was asked to stop (the job then notes that the cancel was met).
    virtual bool CancelRequested() = 0;
    virtual uint64_t Owner() const = 0;
};

// The single resources of a unit: never used by two transfers at once.
enum class THandshake { Command, Mailbox, ToolRelay, AmpMessage };
constexpr int kHandshakeCount = 4;

class TWinComms;

// A handshake held for the life of this object (the same owner may take it again inside).
class THandshakeClaim {
public:
    THandshakeClaim() = default;
    THandshakeClaim(THandshakeClaim &&other) noexcept { *this = std::move(other); }
    THandshakeClaim &operator=(THandshakeClaim &&other) noexcept;
    THandshakeClaim(const THandshakeClaim &) = delete;
    THandshakeClaim &operator=(const THandshakeClaim &) = delete;
    ~THandshakeClaim() { Release(); }
    bool Held() const { return comms_ != nullptr; }
    explicit operator bool() const { return Held(); }
    void Release();

private:
    friend class TWinComms;
    TWinComms *comms_ = nullptr;
    int unit_ = 0;
    THandshake which_ = THandshake::Command;
};

// Threads: the GUI thread, transfer jobs' worker threads and the four receive threads (their polls
// and the reconnect) use it at once; the line hand-off gives each line to one of them at a time,
// and the unit map, ports and LAN address are atomic or locked (ControllerFamily_ is not guarded).
class TWinComms {
public:
    static constexpr int LineCount = kLineCount;
    static constexpr int BaseThirdOctet = 55;
    static constexpr int HandOffLimitMs = 3000;
    static constexpr int DefaultPorts[kLineCount] = {5004, 5005, 5006, 5007};

    explicit TWinComms(const TLinkSettings &settings, IClock &clock = SystemClock());
    ~TWinComms();
    TWinComms(const TWinComms &) = delete;
    TWinComms &operator=(const TWinComms &) = delete;

    // Opens the socket of every line that a unit names (line 0 always) on the line's port and the
    // bind address; true when every open succeeded. Each line is taken from its thread first.
    bool OpenSockets();
    void CloseSockets();
    bool IsLineOpen(int line) const;

    // The screen primitives: unit 1..32, or 255 for a write to all units (line 0); the address is
    // the number after the letter plus count x (index - 1). True when the line transfer gave 0;
    // false without sending when the line cannot be had within 3,000 ms.
    bool WriteWords(int unit, int index, int count, const char *address, const uint16_t *words);
    bool ReadWords(int unit, int index, int count, const char *address, uint16_t *words);
    // Result code of the calling thread's last WriteWords/ReadWords (-1: the line was busy).
    static int LastCode();

    // Line of a unit (0 for 255); groupOctet = GroupIndex + the base third octet.
    int LineOfUnit(int unit, int *groupOctet = nullptr) const;
    // Replaces the unit-to-line map (the communication window's OK; threads stopped or not).
    void SetCommunication(const STCOMMUNICATION &table);
    TWinSocket *Line(int line);

    // ---- line hand-off between screens and the receive threads ----
    // Screen side: marks the line as requested, then waits at most 3,000 ms (clock time) for a
    // running poll to end. True = the caller holds the line until ReleaseLine.
    bool AcquireLine(int line);
    void ReleaseLine(int line);
    // True when the line could be had within 3,000 ms (taken and given back at once).
    bool WaitLineIdle(int line);
    // Thread side: true = the poll may run and holds the line until EndPoll; false at once while
    // a screen request waits for or uses the line.
    bool BeginPoll(int line);
    // As BeginPoll, but a poll refused for a screen request asks for the next turn and tries
    // again each millisecond for up to maxWaitMs: a transfer making one access after another
    // lets the poll in between, so collection never starves behind it.
    bool BeginPollWaiting(int line, int maxWaitMs);
    void EndPoll(int line);
    bool IsLineRequested(int line) const;
    bool IsLinePolling(int line) const;

    // ---- PC-side network ----
    // LAN_IPAddress as a, b, c and d (999 for "*"); false when it is not four valid parts.
    bool ReadLanAddress(int *a, int *b, int *d, int *c) const;
    // "a.b.c.d" or "a.b.c.*": four parts, decimal octets 0..255 ("*" gives d = 999), nothing else.
    static bool ParseLanAddress(const QString &text, int *a, int *b, int *c, int *d);
    // The text the IP address window stores: "a.b.(c + group).*"; false when c + group > 255.
    static bool ComposeLanAddress(int a, int b, int c, int groupIndex, QString *text);
    // Takes a new LAN_IPAddress and gives every line its octets and group value. False (and the
    // lines send nothing) when the text is refused.
    bool SetLanAddress(const QString &text);

    // Port table: direction 0 reads PortArray/1..4 (current values as defaults), 1 writes them.
    bool TransferPortArray(int ports[kLineCount], int direction);
    int Port(int line) const;

    // ---- wave channels ----
    bool FindWaveChannel(int code, int *scale, QString *name) const;
    const std::vector<TWaveChannel> &WaveChannels() const { return waveChannels_; }

    int NumeRingSize() const { return numeCount_; }
    int WaveRingSize() const { return waveCount_; }
    std::atomic<int32_t> ToolLinkCounters_[6] = {};   // tool relay requests and failures
    int32_t ControllerFamily_[kUnitCount] = {};       // maintenance-information cache

    // ---- value conversions: in place, direction 0 unit words -> PC value, 1 PC -> unit ----
    // Each returns the place of the unit word after the converted ones.
    static uint16_t *ConvertShort(void *pc, uint16_t *unit, int direction);
    static uint16_t *ConvertLong(void *pc, uint16_t *unit, int direction);
    // float32 <-> int32 x divisor (1, 10, 100, 1000). A value outside the 32-bit range (or a
    // divisor below 1) clears *ok; the words are 0 then and the transfer must not send them.
    static uint16_t *ConvertScaled(void *pc, uint16_t *unit, int direction, int32_t divisor,
                                   bool *ok = nullptr);
    static uint16_t *ConvertQ16(void *pc, uint16_t *unit, int direction, bool *ok = nullptr);
    static uint8_t *CopyDirected(void *pc, void *unit, int direction, int n);
    static void SwapBytes(void *bytes, int n);

    // ---- command register C000324 and parameter mailbox C000214 ----
    // 0 done, 1 no answer or still busy after 60 reads, 2 the unit showed another code.
    int RunCommand(int unit, int16_t code);
    bool TransferMailboxItem(int unit, int item, int mode, uint16_t words[8]);
    bool TransferSettingItem(int unit, int item, int mode, uint16_t words[8]);

    IClock &Clock() const { return clock_; }

    // ---- transfers inside a job ----
    // The scope of the calling thread (set by a transfer job on its worker); null elsewhere.
    static ITransferScope *CurrentScope();
    static void SetCurrentScope(ITransferScope *scope);
    // A fixed wait on the clock. Inside a job it ends early at Cancel: false then.
    bool Wait(int64_t ms);
    // Takes a handshake of unit 1..32 for the calling transfer. Not held (and LastCode LINK_HELD)
    // when another transfer holds it: the caller fails at once, sending nothing.
    THandshakeClaim Claim(int unit, THandshake which);
    bool IsHandshakeHeld(int unit, THandshake which) const;

private:
    friend class THandshakeClaim;
    void ReleaseClaim(int unit, THandshake which);
    struct TClaim {
        uint64_t owner = 0;
        int depth = 0;
    };
    mutable std::mutex claimsMutex_;
    TClaim claims_[kUnitCount + 1][kHandshakeCount];

    struct LineState {
        std::recursive_mutex mutex;     // held by a poll or a screen transfer
        std::atomic<int> requests{0};   // screen requests waiting for or using the line
        std::atomic<bool> polling{false};
        std::atomic<bool> pollWanted{false};   // a refused poll waits for the next turn
    };
    bool ValidLine(int line) const { return line >= 0 && line < LineCount; }
    bool Transfer(bool write, int unit, int index, int count, const char *address, uint16_t *words);
    void ApplyAddress();

    IClock &clock_;
    TLinkSettings settings_;
    std::unique_ptr<TWinSocket> lines_[kLineCount];
    LineState lineState_[kLineCount];
    std::atomic<int> lineOfUnit_[kUnitCount + 1] = {};
    std::atomic<int> groupIndex_{0};
    mutable std::mutex lanMutex_;
    QString lanAddress_;
    std::atomic<int> ports_[kLineCount] = {};   // line ports; changed by the port dialog, read on reopening
    int numeCount_ = kNumeRingSize80;
    int waveCount_ = kWaveRingSize;
    std::vector<TWaveChannel> waveChannels_;
};

// The program's one controller access object (set by the program host while it exists).
extern TWinComms *WinComms;

// BCD date-time of three unit words: (yy<<8)|mm, (dd<<8)|hour code, (mi<<8)|ss. The hour code is a
// 12-hour clock with 20 added in the afternoon (0 -> 0x12, 12 -> 0x32, 13 -> 0x21).
// Decode: 1 and the date-time when valid, else 0 and 1 January 2000 00:00:00.
int DecodeBcdDateTime(const uint16_t words[3], QDateTime *dateTime);
// Encode: 1, or 0 (words cleared) when the date-time is invalid or outside the years 2000..2099.
int EncodeBcdDateTime(const QDateTime &dateTime, uint16_t words[3]);
