#pragma once
// The one controller access object: four lines, the unit-to-line map, word reads and writes of
// any unit's memory for every screen, and the hand-off of each line with its receive thread.
#include "Clock.h"
#include "SettingsRecords.h"
#include "UnitAddressMap.h"
#include "WinSocket.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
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
    QString BackupExceptionFile;            // BackupException.dls; empty = a restore keeps no words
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
// The channel list the program folder's program reads: WaveSelect.dls while MainMenu_Debug of
// section Main of Forms.din is on, else WaveSelect_s.dls.
QString WaveChannelFileName();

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
struct STMAINTENANCEINFO;
struct STALARMHISTORY;
struct STAMPCALDATA;
struct STM3JAALARM;
class IProgress;
class ITransferHost;
class TTransferHostValues;
struct STBACKUPIMAGE;
struct STVOLTAGEWAVE;
struct VMKNUME;
struct VMKWAVE;

// While one lives on a thread, the accesses there are not refused at Cancel and fixed waits run
// their length: the closing steps that must reach the unit whatever happened before (the words
// a restore keeps, written back into the unit).
class TCancelShield {
public:
    TCancelShield();
    ~TCancelShield();
    TCancelShield(const TCancelShield &) = delete;
    TCancelShield &operator=(const TCancelShield &) = delete;
};
struct STPROGRAM;
struct STPROGTABLE;
struct STPROGDIRECTORY;
struct STJUDGETABLE;
struct STZONETABLEPC;
struct STZONEDIRECTORY;
struct STTOOLDATA;
struct STTOOLPROOFREAD;
struct STMOTOROPERATION;
struct STADMONITOR;
struct STMOTIONMONITOR;
struct STJOGSETTING;
struct STANYBUSSETTING;
struct STANYBUSMONITOR;
struct STANYBUSSTATICITEM;
struct STSTANDARDPOSITION;
struct STPORTSETTING;
struct STOTHERSETTING;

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
// and the unit map, ports, LAN address and the family cache are atomic or locked.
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
    // The ports of the lines OpenSockets opens that are not open, rising: "5004, 5006".
    QString UnopenedPorts() const;
    void CloseSockets();
    // Where OpenSockets finds the PC's interfaces when LocalAddress is empty (default: the system).
    void SetAdapterSource(class IAdapterSource *source) { adapters_ = source; }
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
    // running poll to end. True = the caller holds the line until ReleaseLine. A thread that
    // already holds the line takes it again at once (holds nest), without giving a waiting poll
    // its turn first: that poll waits for the outer hold to end.
    bool AcquireLine(int line);
    void ReleaseLine(int line);
    // The line of a unit held across several accesses and the waits between them, so no poll
    // comes in between: the line to give back with ReleaseLine, or -1 (LastCode -1 or cancelled)
    // when it cannot be had. Only for short fixed waits: collection waits for the whole hold.
    int HoldLineOf(int unit);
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
    // Takes a new LAN_IPAddress and gives every line its octets and group value, each line
    // between two of its polls. False (and the lines send nothing) when the text is refused.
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
    // Controller family per unit: 0 not yet known, 1 supported, 2 not (CheckControllerSupported).
    std::atomic<int32_t> ControllerFamily_[kUnitCount] = {};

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

    // ---- maintenance information, histories and serial diagnostics (TransferMaintenance.cpp) ----
    // Mode 0 reads, 1 writes (only where the family check passes); the access C000232 is closed
    // again whatever happened once it was opened.
    bool TransferMaintenanceInfo(int unit, STMAINTENANCEINFO *info, int mode);
    // Unit 0 clears the family cache. Shows message 6 (no answer; asked again next time) or 137
    // (not supported; kept): the one transfer that shows messages.
    bool CheckControllerSupported(int unit);
    // 0 no answer, 1 supported, 2 not supported.
    int ReadControllerFamily(int unit);
    // Items 13..31, one byte per character (304). Mode 0 appends the 304 characters to *text,
    // 1 writes the first 304; a text with a character beyond one byte is refused (*error says
    // which) before anything is sent.
    bool TransferMaintenanceMemo(int unit, QString *text, int mode, QString *error = nullptr);
    static constexpr int MemoCharacters = 304;
    bool TransferDateFormat(int unit, int32_t *value, int mode);
    bool ReadControllerVersion(int unit, int *version, int *typeWord);
    bool ReadUnitIdentity(int unit, QString *toolName, int *typeWord);
    // history: kAlarmHistoryEntries entries, newest first. Mode 0 reads, 2 clears.
    bool TransferAlarmHistory(int unit, STALARMHISTORY *history, int mode);
    // words[0] the direction 0..3; kind 0 start, 1 stop, 2 read the counters into words, 3 clear.
    bool TransferSerialTest(int unit, uint16_t words[2], int kind);
    // Mode 0 starts watching channel (channelOrLast) -> 1, 3 stops -> 1; 1/2 read ring A/B from the
    // last position q (channelOrLast) on: the new bytes and a zero into bytes (room for 256),
    // *position = the ring's position, result their count. -1 on failure or a position
    // outside 0..255.
    int ReadSerialMonitor(int unit, int mode, uint8_t *bytes, int *position, int channelOrLast);

    // ---- I/V amplifier calibration and the servo amplifier (TransferAmplifier.cpp) ----
    // Mode 0 monitor, 2 live write of channel k (0 = all four, then 1..4 committed), 3 read the
    // stored settings of motor capacity k, 4 store them; the record is unchanged on failure.
    bool TransferAmpCalibration(int unit, STAMPCALDATA *data, int mode, int k);
    static uint8_t ByteSum6(const uint8_t bytes[6]);
    bool SetAmpPassThrough(int unit, bool on);
    // One message through the open pass-through. text: at most 17 characters out (longer is
    // refused without sending); a non-empty reply replaces it.
    bool ExchangeAmpMessage(int unit, uint8_t exchange, QByteArray *text, uint8_t dataNo, uint8_t command);
    // Opens the pass-through, exchanges one message and closes it again whatever happened.
    bool ExchangeAmpRaw(int unit, uint8_t exchange, QByteArray *text, uint8_t dataNo, uint8_t command);
    bool TransferAmpAlarmHistory(int unit, STM3JAALARM *alarms, bool clear);
    bool TransferAmpIo(int unit, int32_t values[2], int mode, int type);
    bool TransferAmpTorque(int unit, int32_t *value, int type);

    // ---- programs, program tables, judge and zone tables (TransferPrograms.cpp) ----
    // Program 1..31, judge table 1..32, zone table 1..31: another number is refused before
    // anything is sent. Writes convert a copy (the caller's record never changes), and a value
    // without a unit form fails a write before its first frame. A failed read leaves the
    // caller's record as it was. Mode 0 reads, 1 writes, 2 deletes or clears where named;
    // another mode does nothing and reports success.
    // 0 done, 1 (read) the slot is not used, 2 communication failure or refused.
    int TransferProgram(int unit, int n, int mode, STPROGRAM *program);
    // In place: direction 0 unit words -> PC values, 1 PC values -> unit words. False when a
    // value has no unit form (its words are 0 then).
    static bool ConvertProgramImage(STPROGRAM *program, int direction);
    // Scale index of an operand's type code: 2 (divisor 100) for 0x10, 0x20, 0x30, 0x60, else 0.
    static int OperandScale(int typeCode);
    // The date stamp of program n; *dateTime in days since 1899-12-30 (0 when the stamp is no
    // date: still a success).
    bool TransferProgramDate(int unit, int n, int mode, double *dateTime);
    bool ReadProgramDirectory(int unit, STPROGDIRECTORY *directory);
    // Every used flag and every program word to 0.
    bool ClearPrograms(int unit);
    bool TransferProgramTables(int unit, STPROGTABLE *table, int mode);
    bool TransferJudgeTable(int unit, int n, int mode, STJUDGETABLE *table);
    // In place over the table's 96 words; false when a limit has no unit form.
    static bool ConvertJudgeTable(STJUDGETABLE *table, int direction);
    // Mode 2 clears the table. A write whose counts lie outside 0..64 is refused.
    bool TransferZoneTable(int unit, int n, int mode, STZONETABLEPC *table);
    bool ReadZoneDirectory(int unit, STZONEDIRECTORY *directory);

    // ---- tool record and tool microcontroller relay (TransferTool.cpp) ----
    // index must be 1 (the only tool a unit has). 0 done, 1 (read) no tool set, 2 communication
    // failure or refused, 3 a command was refused, 4 written and the tool type changed.
    int TransferToolParameters(int unit, int index, int mode, STTOOLDATA *tool);
    // words: the 160-word image (word n = record bytes 2n, 2n + 1); it may be the record itself.
    // groups: TOOL_GROUP_* summed, 0 = all. False when a value has no unit form.
    static bool ConvertToolRecord(STTOOLDATA *tool, void *words, int groups, int direction);
    // name: 16 bytes, not necessarily zero-terminated. 0 same, 1 different, 2 no answer.
    int CompareToolTypeName(int unit, int index, const char *name);
    bool SwitchToolProofread(int unit, int32_t on, int mode);
    // block: override switch, override, ZERO allowance, CAL allowance, offset, auto zero.
    bool TransferToolCalibration(int unit, int16_t block[6], int mode);
    // kind 0 monitor, 1 read, 2 write, 3 load monitor, 4 override.
    bool TransferToolMcuData(int unit, STTOOLPROOFREAD *data, int kind, bool keepDefaults);
    bool WriteToolLinkMode(int unit, int value);
    bool WriteToolLinkFlag(int unit, int value);
    // One message (at most 12 bytes) through the unit's relay; reply: the reply's words 0..5.
    // True only for a ready reply whose word 0 high byte is the message's second byte.
    bool ExchangeToolMcuFrame(int unit, const uint8_t *message, int size, int16_t code, uint16_t reply[6]);
    enum TToolLinkCounter {
        ToolLinkRequests, ToolLinkWriteFailures, ToolLinkReadFailures, ToolLinkMismatches,
        ToolLinkRepliesAfterMismatch, ToolLinkBusyReplies
    };
    void ClearToolLinkCounters();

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

    // ---- what the transfers take from the program ----
    // The program's receive records, area, collection state and operation history; null (the
    // default) gives a host of plain values: 80-word units, area 0, no collection, no history.
    void SetTransferHost(ITransferHost *host);
    ITransferHost &Host() const;
    // True when the unit's receive record names the 60-word result layout.
    bool Is60Word(int unit) const;
    // A unit whose setting memory is being rewritten: its line's receive thread passes it over
    // until it is released (holds nest).
    void HoldUnit(int unit);
    void ReleaseUnit(int unit);
    bool IsUnitHeld(int unit) const;

    // ---- stored result and wave uploads (TransferUploads.cpp) ----
    // Callers pass their array's capacity; nothing is written beyond it. The uploads move no ring
    // pointer. The ring sizes are the unit's fixed ones; a pointer word outside its ring ends an
    // upload with -1 or false before any entry is read.
    // The newest n stored numerical results (n = 0: all, at most capacity: the newest ones),
    // oldest first. Result: records filled (fewer at Cancel); -1 a failed read; the records
    // before a rejected entry with bit 31 set. 60-word units go to UploadNumericHistory60.
    int UploadNumericHistory(IProgress &progress, int unit, VMKNUME *records, int capacity, int n);
    int UploadNumericHistory60(IProgress &progress, int unit, VMKNUME *records, int capacity, int n);
    static bool DecodeNumeric80(const uint16_t *words, VMKNUME &nume);
    static bool DecodeNumeric60(const uint16_t *words, VMKNUME &nume);
    // ring 0: normal waves, 1: NG/alarm waves. Without a selection: lists the ring (numerical
    // block of every stored entry); with one (a byte per entry, non-zero = wanted): receives the
    // whole wave of each wanted entry. Record i belongs to entry i; a rejected entry's record is
    // all zero. False: a failed read, or a ring other than 0 and 1. True at Cancel.
    bool ReceiveWaves(IProgress &progress, int unit, VMKWAVE *records, int capacity,
                      const std::vector<uint8_t> *selection, int ring);
    bool ReceiveWaves60(IProgress &progress, int unit, VMKWAVE *records, int capacity,
                        const std::vector<uint8_t> *selection, int ring);
    // False (record cleared) for a rejected numerical block or a sample count above 1,000.
    bool DecodeWave80(const uint16_t *words, VMKWAVE &wave) const;
    bool DecodeWave60(const uint16_t *words, VMKWAVE &wave) const;
    // The newest n waves of the normal ring, newest first, on the progress's second bar. Result:
    // records received; 0 the ring was never written; -1 a failed read or a rejected entry.
    int ReceiveRecentWaves(IProgress &progress, int unit, VMKWAVE *records, int capacity, int n);

    // ---- voltage wave and wave settings (TransferWaveSettings.cpp) ----
    // 0 done, 1 communication failure, 2 sample count above 4,000, 3 no samples.
    int ReadVoltageWave(int unit, STVOLTAGEWAVE &wave);
    // 0 recorded, 1 communication failure, 2 not finished within 61 s (or Cancel).
    int RequestVoltageWave(IProgress &progress, int unit);
    // Modes 0 read, 1 write; any other does nothing and succeeds.
    bool TransferVoltageWaveSetting(int unit, int32_t &value, int mode);
    // Codes 0..255 each; a code outside is refused on writing (false, nothing sent).
    bool TransferExpWaveSelect(int unit, int32_t &exp1, int mode, int32_t &exp2);
    bool TransferWaveDetail(int unit, uint16_t words[4], int mode);
    bool TransferJudgeChannels(int unit, int32_t &first, int32_t &second, int mode);

    // ---- backup image (TransferBackup.cpp) ----
    // Mode 0 reads the unit's image; mode 1 writes it to every unit whose flag (entry u - 1) is
    // not 0, keeping each unit's exception words, with a WOH_TRANSMIT history line per unit under
    // caption. 0 done, 1 cancelled, 2 a word access failed; any other mode: 0.
    int TransferBackupImage(IProgress &progress, int unit, const int32_t unitFlags[kUnitCount],
                            const QString &caption, int mode, STBACKUPIMAGE &image);
    // Mode 0 reads the exception words of BackupException.dls into the cleared save area, mode 1
    // writes them back. False: a word access failed, or the file is there but cannot be read.
    bool TransferBackupExceptions(int unit, STBACKUPIMAGE &save, int mode);

    // ---- unit state, clock, remote run control, manual operation and monitors
    // (TransferUnitState.cpp, TransferMotorMonitor.cpp; codes in UnitStateRecords.h) ----
    // Mode 0 reads, 1 writes; another mode does nothing and succeeds. A date-time without a BCD
    // form (years 2000..2099) is refused before anything is sent. A write to unit 255 broadcasts.
    bool TransferClock(int unit, QDateTime *dateTime, int mode);
    // selector 0: inputs (values[0]) then outputs (values[1]); 1 inputs, 2 outputs (values[0]).
    bool TransferRemoteIo(int unit, int32_t values[2], int mode, int selector);
    bool TransferRemoteEnable(int unit, int32_t *value, int mode);
    // UNIT_CODE_* (UnitStateRecords.h); an alarm is (error << 16) | UNIT_CODE_ALARM. *program: the
    // status block's program word (D000010) on a 60-word unit, the high byte of D008598 (current
    // or last run) on an 80-word one, which costs one more read; none without program.
    int ReadUnitState(int unit, int *program);
    // UNIT_CODE_STANDBY, _RUNNING, _NO_ANSWER or an alarm; *runWord: D000009 << 16 | D000008.
    int ReadRunState(int unit, int32_t *runWord);
    // 0 idle, 1 busy (running or returning to origin), 2 no answer.
    int IsUnitBusy(int unit);
    // START_*; *detail names the step that failed (0 none or refused before sending, 1 inputs
    // read, 2 the unit cannot start now, 3 enable, 4 inputs write, 5 enable release). Program
    // 1..31; the remote enable goes back to 0 on every path once it was set.
    int StartProgram(int unit, int program, int *detail);
    // True only when the stop and the enable release both reached the unit.
    bool SendStopRequest(int unit);
    bool SwitchOriginReturn(int unit, bool on);
    // Writes to all units (unit 255), each three times. programs[u - 1]: 0 = not started, else
    // 1..31 (another number fails the call before anything is sent). With check: false unless a
    // started unit reports running. False also when a write did not leave the PC.
    bool StartProgramsMulti(const int32_t programs[kUnitCount], bool check);
    bool StopProgramsMulti(const int32_t chosen[kUnitCount]);
    // Hooks of the motor and execute windows: nothing to do, always true.
    bool SetMotorOperationUnit(int unit, int flag);
    bool SetExecutionUnit(int unit, int flag);
    // code to C000017 of every unit at once (three times); false when a write did not leave the PC.
    bool BroadcastResetRequest(int code);
    // One unit, or 255: every enabled unit, each tried; false when any of them failed (or none
    // is enabled).
    bool SendResetRequest(int unit, int code);
    bool SendPulseReset(int unit);
    // kind 0 writes 1 then 2; 1, 2, 3 write themselves; another kind is refused.
    bool SendZeroCommand(int unit, int kind);
    // switch 0: value to C000466; switch 1: the code {2, 1, 0, 0}[value] to C000467 (value 0..3,
    // else refused).
    bool WriteZeroSetting(int unit, int value, int zeroSwitch);
    // out: ID switch 1, ID switch 2, SW1 (signed).
    bool ReadRotarySwitches(int unit, int32_t out[3]);
    bool TransferBrakeMode(int unit, int32_t *value, int mode);
    // Read fills every field; write sends the speeds and the thrust only.
    bool TransferJogSpeeds(int unit, STJOGSETTING *jog, int mode);
    // clear: D008598 = 0, 0 (0 or -1). Else (program << 16) | (trace marker << 8) | step, or -1.
    int ReadExecutionPosition(int unit, bool clear);
    // text: 128 bytes, zero-terminated only when shorter. (program << 16) | length, or -1; the
    // program is D000010 on a 60-word unit, the high byte of D008598 on an 80-word one.
    int ReadTraceText(int unit, char text[128]);
    // D008557, D008561, then the 15 words from C000310 (the command last, in the same frame). A
    // value without a unit form is refused before anything is sent.
    bool WriteMotorOperation(int unit, const STMOTOROPERATION &operation);
    bool ReadAdMonitor(int unit, STADMONITOR *monitor);
    // Tool mode reads the tool record; monitor mode the state, the A/D monitor, the tool words,
    // voltage and thermal counter (true only when every read succeeded).
    bool ReadMotionMonitor(int unit, STMOTIONMONITOR *monitor, bool toolMode);
    // Mode 0: origin sensor angle (degrees), position angle (tenths), sensor state; a tool pulse
    // count of 0 gives 0 angles and false. Mode 1 reads the LED test word, 2 writes it.
    bool TransferOriginSensor(int unit, int32_t values[3], int mode);
    // kind 0: values[0] = system home. kind 1: values[1] speed, values[2] the 32-bit position's
    // bits (an int32, not a float: copy it out), values[3], values[4] (the load).
    bool ReadStrokeMonitor(int unit, float values[5], int kind);

    // ---- unit settings and fieldbus (TransferUnitSettings.cpp, TransferFieldbus.cpp) ----
    // Mode 0 reads, 1 writes; another mode does nothing and succeeds. Writes stop at the first
    // failure (words already written stay). A PROFINET read asks the unit for the addresses in
    // use: up to 30 reads 100 ms apart.
    bool TransferAnybusSettings(int unit, STANYBUSSETTING *setting, int mode);
    bool ReadAnybusMonitor(int unit, STANYBUSMONITOR *monitor);
    // The monitor area's pairs the extension mode names, turned into PC-order 32-bit values.
    static void OrderMonitorPairs(uint16_t words[32], int extensionMode);
    // 0 done, 1 not supported (type word below 10,254; nothing written), 2 communication failure.
    int TransferAnybusStaticItems(int unit, int mode, STANYBUSSTATICITEM *image);
    // Codes 0, 1, 2 for 4, 8, 16. Read: the code or -1; write: 0, or -1 (a code outside 0..2
    // is refused before anything is sent).
    int TransferAnybusInterval(int unit, int code, int mode);
    // A write goes on with the read. A Home entry outside 0..31 fails a write before anything is
    // sent.
    bool TransferStandardPosition(int unit, STSTANDARDPOSITION *position, int mode);
    // entry: Home table number 1..32 (another fails without touching the table).
    bool TransferHomePosition(int unit, float *systemHome, int mode, float *userHome, int32_t *entry);
    bool TransferPortSetting(int unit, STPORTSETTING *setting, int mode);
    // The post-judge waiting time is seconds 0..65 (ms in the unit); another is refused before
    // any word is sent.
    bool TransferOtherSettings(int unit, STOTHERSETTING *setting, int mode);
    bool TransferIndexNumber(int unit, int32_t *value, int mode);
    bool TransferAreaSignals(int unit, float values[8], int mode);
    bool TransferStopControl(int unit, int32_t *value, int mode);
    // R000190 + the area number of every enabled unit (others read 0); a failed unit makes the
    // result false, the others are still done. A write logs a WOH_TRANSMIT line per enabled unit.
    bool TransferCollectionForgetting(int32_t values[kUnitCount], int mode, const QString &caption);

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
        std::atomic<std::thread::id> holder{};  // the screen thread holding the mutex
        int depth = 0;                          // its nested holds (only the holder touches it)
    };
    bool ValidLine(int line) const { return line >= 0 && line < LineCount; }
    // One setting word read (mode 0, into *value, signed or not) or written (mode 1, from *value);
    // any other mode does nothing and succeeds.
    bool TransferOneWord(int unit, const char *address, int32_t *value, int mode, bool signedWord);
    bool Transfer(bool write, int unit, int index, int count, const char *address, uint16_t *words);
    void ApplyAddress();

    IClock &clock_;
    TLinkSettings settings_;
    class IAdapterSource *adapters_ = nullptr;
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
    std::unique_ptr<TTransferHostValues> ownHost_;
    std::atomic<ITransferHost *> host_{nullptr};
    std::atomic<int> unitHeld_[kUnitCount + 1] = {};
};

// The program's one controller access object (set by the program host while it exists).
extern TWinComms *WinComms;

// BCD date-time of three unit words: (yy<<8)|mm, (dd<<8)|hour code, (mi<<8)|ss. The hour code is a
// 12-hour clock with 20 added in the afternoon (0 -> 0x12, 12 -> 0x32, 13 -> 0x21).
// Decode: 1 and the date-time when valid, else 0 and 1 January 2000 00:00:00.
int DecodeBcdDateTime(const uint16_t words[3], QDateTime *dateTime);
// The same as a date and a time of day: the unit's wall clock, without the cost of a time zone
// (result decoding takes a date for every result).
int DecodeBcdDateParts(const uint16_t words[3], QDate *date, QTime *time);
// Encode: 1, or 0 (words cleared) when the date-time is invalid or outside the years 2000..2099.
int EncodeBcdDateTime(const QDateTime &dateTime, uint16_t words[3]);
