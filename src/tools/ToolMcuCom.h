#pragma once
// The link to a tool's own microcontroller: short text messages relayed by the unit, the tool's
// calibration items read and written one by one, its A/D count, CAL switch and version.
// Runs on the caller's thread (a transfer job's worker in the windows).
#include "UnitWordAddress.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

class TWinComms;

#pragma pack(push, 1)
// The tool MCU's items (bytes 0..127) and the unit's user load correction, ZERO and CAL values
// kept beside them (bytes 128..139). Also the content of a .dtm file.
struct STTOOLMCUDATA {
    char ToolID[24];             // at most 6 characters used
    char ToolType[24];           // at most 16 characters used
    int32_t FullScale;           // x 100
    int16_t FullScaleVoltage;    // 12-bit count: V x 0.4 x 4095
    int16_t CalVoltage;          // 12-bit count
    char ProofreadDate[12];      // "yymmdd"
    uint16_t Efficiency;         // torque coefficient, % x 100
    uint8_t Reserved70[2];
    int32_t OperationCount;
    float RunningDistance;       // m
    char CoefficientA[16];       // decimal text
    char CoefficientB[16];
    char CoefficientC[16];
    int16_t OverrideRate;        // unit value: gain, % x 10
    int16_t LoadOffset;          // unit value: load unit x 100
    int16_t Reserved132;
    int16_t ZeroAllowance;       // unit value: %
    int16_t CalAllowance;        // unit value: %
    int16_t Reserved138;
};
#pragma pack(pop)
static_assert(sizeof(STTOOLMCUDATA) == 140, "the .dtm file's size");
static_assert(offsetof(STTOOLMCUDATA, ToolType) == 24);
static_assert(offsetof(STTOOLMCUDATA, FullScale) == 48);
static_assert(offsetof(STTOOLMCUDATA, FullScaleVoltage) == 52);
static_assert(offsetof(STTOOLMCUDATA, CalVoltage) == 54);
static_assert(offsetof(STTOOLMCUDATA, ProofreadDate) == 56);
static_assert(offsetof(STTOOLMCUDATA, Efficiency) == 68);
static_assert(offsetof(STTOOLMCUDATA, OperationCount) == 72);
static_assert(offsetof(STTOOLMCUDATA, RunningDistance) == 76);
static_assert(offsetof(STTOOLMCUDATA, CoefficientA) == 80);
static_assert(offsetof(STTOOLMCUDATA, CoefficientB) == 96);
static_assert(offsetof(STTOOLMCUDATA, CoefficientC) == 112);
static_assert(offsetof(STTOOLMCUDATA, OverrideRate) == 128);
static_assert(offsetof(STTOOLMCUDATA, LoadOffset) == 130);
static_assert(offsetof(STTOOLMCUDATA, ZeroAllowance) == 134);
static_assert(offsetof(STTOOLMCUDATA, CalAllowance) == 136);
constexpr int kToolMcuItemBytes = 128;   // what TransferRecord moves

// What the class needs of a unit: the relay exchange and a few words. The program's is a
// TWinComms (TToolMcuCommsLine); tests give a scripted tool.
class IToolMcuLine {
public:
    virtual ~IToolMcuLine() = default;
    // One message through the unit's relay (TWinComms::ExchangeToolMcuFrame).
    virtual bool Exchange(int unit, const uint8_t *frame, int size, int16_t mode, uint16_t reply[6]) = 0;
    virtual bool ReadWords(int unit, int count, const TWordAddress &address, uint16_t *words) = 0;
    virtual bool WriteWords(int unit, int count, const TWordAddress &address, const uint16_t *words) = 0;
    // A command word written once, not waited for.
    virtual bool WriteCommand(int unit, int16_t code) = 0;
    virtual bool WriteLinkMode(int unit, int value) = 0;
};

class TToolMcuCommsLine : public IToolMcuLine {
public:
    explicit TToolMcuCommsLine(TWinComms &comms) : comms_(comms) {}
    bool Exchange(int unit, const uint8_t *frame, int size, int16_t mode, uint16_t reply[6]) override;
    bool ReadWords(int unit, int count, const TWordAddress &address, uint16_t *words) override;
    bool WriteWords(int unit, int count, const TWordAddress &address, const uint16_t *words) override;
    bool WriteCommand(int unit, int16_t code) override;
    bool WriteLinkMode(int unit, int value) override;

private:
    TWinComms &comms_;
};

// TransferRecord's results.
enum : int {
    MCU_RECORD_DONE = 0,
    MCU_RECORD_FAILED = 1,          // a group failed (writing: nothing committed)
    MCU_RECORD_COPY_FAILED = 2,     // the unit's copy of the count or distance was not written
};

// Limits of a coefficient's item: "%X%05d" must stay six characters.
constexpr int kCoefficientDigitsMin = -9999;
constexpr int kCoefficientDigitsMax = 32767;
constexpr int kCoefficientDecimalsMax = 15;

class TToolMCUCom {
public:
    static constexpr int16_t kRequestMode = 1;
    static constexpr int16_t kCommitMode = 21;
    static constexpr int16_t kCommitCommand = 12;   // to C000324 after a confirmed commit

    explicit TToolMCUCom(IToolMcuLine &line) : line_(line) {}

    void SetUnitNo(int unit) { unit_ = unit; }
    int UnitNo() const { return unit_; }

    // direction 0 reads (bytes 0..127 cleared first, a failed group skipped), 1 writes (stops at
    // the first failed group). Writing commits only when all twelve groups were written and
    // then the commit decides the result. A failed write stages the tool's committed values
    // again over what it had sent, so no later commit applies half a record.
    int TransferRecord(STTOOLMCUDATA *record, int direction, bool commit);
    bool TransferToolId(char *text, int direction);           // text: 24 bytes
    bool TransferToolType(char *text, int direction);         // text: 24 bytes
    bool TransferFullScale(int32_t *value, int direction);    // written: 0..999999
    bool TransferFullScaleVoltage(int16_t *count, int direction);   // written: 0..4095
    bool TransferCalVoltage(int16_t *count, int direction);
    bool TransferProofreadDate(char *text, int direction);    // text: 12 bytes
    bool TransferEfficiency(uint16_t *value, int direction);
    // Writing also writes the unit's copy (R047236 / R047248); when that fails the call is false
    // and UnitCopyFailed() tells it.
    bool TransferOperationCount(int32_t *value, int direction);
    bool TransferRunningDistance(float *metres, int direction);
    bool TransferCoefficientA(char *text, int direction) { return TransferCoefficient('N', text, direction); }
    bool TransferCoefficientB(char *text, int direction) { return TransferCoefficient('O', text, direction); }
    bool TransferCoefficientC(char *text, int direction) { return TransferCoefficient('P', text, direction); }
    bool UnitCopyFailed() const { return copyFailed_; }

    // True when the tool confirmed the commit and command 12 reached the unit.
    bool Commit();
    // Relay on, a, b, c, commit, relay off on every way out. A text outside the limits fails
    // before anything is sent (BadCoefficient() then names it: 'a', 'b' or 'c').
    bool WriteCoefficients(const char *a, const char *b, int direction, const char *c);
    char BadCoefficient() const { return badCoefficient_; }

    // The A/D count less 2048, less the unit's zero offset (C000466, given in zero).
    bool ReadAdCount(int16_t *count, int16_t *zero);
    bool ReadMonitor(int16_t *count, int16_t *zero) { return ReadAdCount(count, zero); }
    bool SendCalSwitch(bool on);
    bool SetCal(bool on) { return SendCalSwitch(on); }
    bool ReadVersion(char *text, size_t size = 16);
    // item 0: no item byte. out: the payload, or with nibbles one hex digit per byte; always
    // zero-terminated (out holds at least 13 bytes).
    bool ReadItem(char command, char item, bool nibbles, char *out);
    // count 0: text as it is (to its end or LF); > 0: text as a decimal number in count nibble
    // characters; -1: the commit request. Null text: no payload.
    bool SendCommand(char command, char item, int count, const char *text);

    // Frame helpers: build appends the check characters, LF and a terminator; without, checks a
    // received frame.
    static bool Checksum(char *frame, bool build);
    static int FrameLength(const char *frame);

    // A coefficient's item payload ("%X%05d"); false when the text is no number or lies outside
    // the limits above.
    static bool CoefficientPayload(const QString &text, QByteArray *payload);
    static bool CoefficientFits(const QString &text) { return CoefficientPayload(text, nullptr); }
    // An item payload back into coefficient text; false when it is not of that form.
    static bool CoefficientText(const QByteArray &payload, QString *text);
    // n nibble characters of value (most significant first) and back.
    static QByteArray Nibbles(uint32_t value, int n);
    static uint32_t FromNibbles(const QByteArray &characters);

private:
    // One request; answer (optional) gets the reply's payload.
    bool Request(char command, char item, const QByteArray &payload, int16_t mode, QByteArray *answer);
    bool WriteItem(char item, const QByteArray &payload);
    bool ReadPayload(char item, QByteArray *payload) { return Request('G', item, QByteArray(), kRequestMode, payload); }
    bool TransferCoefficient(char item, char *text, int direction);
    bool TransferTwelveDigits(char first, char second, int64_t *value, int direction);
    bool WriteUnitCopy(const TWordAddress &address, int64_t value);
    void WithdrawStaged();


    IToolMcuLine &line_;
    int unit_ = 0;
    bool copyFailed_ = false;
    char badCoefficient_ = 0;
    // Items sent with "D" since the record write began (in order, once each), and whether the
    // unit's copies were written: what a failed record write must take back.
    struct TUnitCopy {
        TWordAddress address;
        uint16_t before[2];
    };
    QByteArray staged_;
    std::vector<TUnitCopy> copies_;
};
