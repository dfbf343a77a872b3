#pragma once
// Line to one group of units: frames word reads and writes, retries, counts what failed.
// Not safe for concurrent use: TWinComms hands each line to one user at a time.
#include "Clock.h"
#include "ReceiveSetting.h"
#include "Udp.h"
#include "UnitAddressMap.h"

#include <atomic>
#include <cstdint>

// Result codes of a line transfer (also the rows of the thread debug window).
enum TLinkCode : int {
    LINK_OK = 0,
    LINK_SEND = 1,       // "Write": the datagram could not be sent (closed line, refused address)
    LINK_TIMEOUT = 2,    // "Timeout"
    LINK_CHECK = 3,      // "Checksum": SYN, STX, length, ETX or checksum wrong
    LINK_SEQUENCE = 4,   // "Frame": another sequence byte
    LINK_STATION = 5,    // "Spindle": another station
    LINK_NAK = 6,        // "NAK": the unit refused the write
    LINK_OTHER = 7,      // "Other": not tried, or an answer of no other kind
    // Outcomes of a screen transfer that never reach the wire (not counted by the polls):
    LINK_CANCELLED = 8,  // the transfer's job was cancelled before this access
    LINK_HELD = 9,       // the unit's handshake is in use by another transfer
};

// While one lives on a thread, that thread's transfers retry a failed attempt at once: a retry
// goes out as soon as the answer is overdue by the unit's own round trip (the last attempt still
// waits the whole time-out) and no error pause is waited. The receive thread's passes run in
// one: a unit that fails rests on its own there, and the other units of the line go on.
class TPromptRetries {
public:
    TPromptRetries();
    ~TPromptRetries();
    TPromptRetries(const TPromptRetries &) = delete;
    TPromptRetries &operator=(const TPromptRetries &) = delete;
    static bool Active();

private:
    bool was_;
};

class TWinSocket : public TUdp {
public:
    static constexpr int MaxFrameWords = 502;
    static constexpr int MaxWriteFrameBytes = 19 + 2 * MaxFrameWords;   // 1,023
    static constexpr int MaxReadAnswerBytes = 11 + 2 * MaxFrameWords;   // 1,015
    static constexpr int BroadcastUnit = 255;
    static constexpr int CounterCount = 10;

    explicit TWinSocket(IClock &clock = SystemClock());

    void SetRetry(int attempts, int timeoutMs);
    void SetErrorPause(int ms) { errorPause_.store(ms < 0 ? 0 : ms); }
    // Octets of the units' network (c is also the frame's network byte) and the group value,
    // which is kept but never sent. False, and the line sends nothing, when an octet lies
    // outside 0..255.
    bool SetAddress(int groupValue, int a, int b, int c);
    bool HasAddress() const { return UnpackAddress(address_.load()).valid; }

    // count words (at least 1) between words[] and the unit's memory from the address text
    // ("R047210") plus count x (index - 1); a code of TLinkCode, 0 = success. Unit 1..32, or
    // 255 for a write to all units (one frame, no answer).
    TLinkCode WriteWords(int unit, int count, const char *address, const uint16_t *words, int index);
    TLinkCode ReadWords(int unit, int count, const char *address, uint16_t *words, int index);

    // Discards arriving datagrams: 0 = 20 immediate checks, t > 0 = for t milliseconds.
    void Drain(int ms);

    // Frame check of an answer; with write it first stores the checksum of a request frame.
    static bool CheckFrame(uint8_t *frame, int length, bool write);
    static uint8_t Checksum(const uint8_t *frame, int etxOffset);   // sum of bytes 3..ETX

    // Frame codec, kept apart so it can be checked byte for byte.
    static int BuildReadFrame(uint8_t *out, int station, int network, uint8_t sequence, char letter,
                              uint32_t address, int count);
    static int BuildWriteFrame(uint8_t *out, int station, int network, uint8_t sequence, char letter,
                               uint32_t address, int count, const uint16_t *words);
    // Code of a write reply (length 0 = nothing came).
    static TLinkCode ClassifyWriteAnswer(const uint8_t *reply, int length, uint8_t sequence);
    // Code of a read answer for count words of station; words stored only when it is 0.
    static TLinkCode ClassifyReadAnswer(const uint8_t *answer, int length, int station,
                                        uint8_t sequence, int count);
    // "R047210" -> 'R', 47210. Letter A..Z, then 1..9 decimal digits.
    static bool ParseWordAddress(const char *text, char *letter, uint32_t *number);

    // Counters: read and write results of the polls by code, calls revived after a failure.
    void CountRead(int code);
    void CountWrite(int code);
    int32_t ReadCount(int code) const;
    int32_t WriteCount(int code) const;
    int32_t RevivalCount() const { return revivals_.load(); }
    void ResetCounters();

    // The sequence bytes start at random values; tests that compare frames byte for byte set them.
    void SetSequences(uint8_t read, uint8_t write)
    {
        readSequence_ = read;
        writeSequence_ = write;
    }
    uint8_t ReadSequence() const { return readSequence_; }
    uint8_t WriteSequence() const { return writeSequence_; }
    int Attempts() const { return attempts_.load(); }
    int TimeoutMs() const { return timeoutMs_.load(); }
    int ErrorPauseMs() const { return errorPause_.load(); }
    int GroupValue() const { return groupValue_.load(); }
    int OctetA() const { return UnpackAddress(address_.load()).a; }
    int OctetB() const { return UnpackAddress(address_.load()).b; }
    int OctetC() const { return UnpackAddress(address_.load()).c; }
    IClock &Clock() const { return clock_; }

    // ---- unit poll (collection) ----
    // The receive thread's visit of one unit (code in WinSocketPoll.cpp). Runs only while the line
    // is marked as polling. Ring pointers, counts and table numbers from the unit are checked
    // before they address anything; a bad one is counted and never used.
    enum TPollOutcome : int { POLL_FAILED = -1, POLL_NOTHING = 0, POLL_RESULT = 1, POLL_POSTJUDGE = 2 };
    struct TPollResult {
        TPollOutcome Kind = POLL_NOTHING;
        int PostJudgeNumber = 0;    // the unit's request number with POLL_POSTJUDGE
        bool MorePending = false;   // the unit holds further results behind the one fetched
        // With POLL_FAILED: the result was read into the raw record and only its acknowledgement
        // failed. The unit may have taken (part of) it, so it is handed on all the same.
        bool ResultRead = false;
        // The result was fetched without its wave: the unit had overwritten the wave already.
        bool WaveLost = false;
        // fetch was false and the unit holds results: left in the unit, nothing acknowledged.
        bool Held = false;
        // The numerical ring's read and write pointers as the poll found them (before its
        // acknowledgement); -1 when they were not read or lie outside the ring.
        int NumeRead = -1;
        int NumeWrite = -1;
    };
    // kind: POLL_NONE, POLL_NUMERIC, POLL_WAVE2 or POLL_WAVE4 (ReceiveSetting.h). fetch false:
    // status and post-judge request only; results stay in the unit, unacknowledged.
    // With a wave kind, a result is read from the numerical ring's read pointer and its wave is
    // taken only from a wave entry that holds the same result index; the wave read pointer is
    // acknowledged only when its own entry was read. Nothing is acknowledged that was not read.
    TPollResult PollUnit(int unit, const char *areaStatusAddress, bool postjudgeUse,
                         struct STUNITSTATUS &status, struct STRAWRESULT &raw, TResultLayout layout,
                         int kind, bool fetch = true);
    // A result the unit still holds in its numerical ring at entry (0-based), read again without
    // acknowledging anything (a result acknowledged before but never stored): with its wave when
    // the wave ring holds an entry of the same index. WaveLost: a wave kind whose wave is gone.
    TPollResult FetchStored(int unit, const char *areaStatusAddress, TResultLayout layout, int kind,
                            int entry, struct STRAWRESULT &raw);
    // The result index held by numerical ring entry (0-based); -1 when the read failed.
    int StoredIndex(int unit, TResultLayout layout, int entry);
    void DecodeStatus60(int unit, int pointerCode, struct STUNITSTATUS &status);
    void DecodeStatus80(int unit, int blockCode, struct STUNITSTATUS &status);
    void ReadErrorDetail(int unit, struct STUNITSTATUS &status);
    void CopyPollBuffer(struct STRAWRESULT &raw) const;
    // PJWAVE_BAD_COUNT: the unit's sample count is 0 or above 1,000; nothing further was read.
    enum TPostJudgeWaveRead : int { PJWAVE_OK = 0, PJWAVE_FAILED = 1, PJWAVE_BAD_COUNT = 2 };
    TPostJudgeWaveRead ReadPostJudgeWave(int unit, struct VMKWAVE &wave);
    // Result word to kPostJudgeResult, then 0 to kPostJudgeClear (where the unit takes the
    // answer) and to the request word of the area block in use when that is another block.
    bool WritePostJudgeResult(int unit, int16_t result, const char *areaRequestAddress);
    // number 1..31; false for any other or a failed read.
    bool ReadZoneBlock(int unit, struct STZONETABLEPC &table, int number);
    // Unit values refused by the polls (pointers, table numbers, sample counts).
    int32_t BadValueCount() const { return badValues_.load(); }
    void ResetBadValueCount() { badValues_.store(0); }

private:
    TLinkCode PollRead(int unit, int count, const char *address, uint16_t *words, int index);
    TLinkCode PollWrite(int unit, int count, const char *address, const uint16_t *words, int index);
    TPollResult Poll80(int unit, const char *area, bool postjudgeUse, struct STUNITSTATUS &status,
                       struct STRAWRESULT &raw, int kind, bool fetch);
    TPollResult Poll60(int unit, struct STUNITSTATUS &status, struct STRAWRESULT &raw, int kind,
                       bool fetch);
    struct TRingPointers {
        int NumeRead, NumeWrite, WaveRead, WaveWrite;
    };
    struct TWaveFetch {
        TLinkCode Code = LINK_OK;
        bool AckNume = false, AckWave = false, WaveLost = false;
    };
    // The wave kinds' read of one result into dest (the layout's entry words).
    TWaveFetch FetchWithWave(int unit, const TRingPointers &p, TResultLayout layout, int kind,
                             uint16_t *dest);
    uint16_t statusBlock_[kAreaBlockWords] = {};    // 80-word area block, or the 60-word pointer words
    uint16_t pollBuffer_[kWaveEntryWords60] = {};   // 60-word layout's result words
    uint16_t postJudgeWords_[2 * kPostJudgeChannelWords] = {};
    uint16_t zoneWords_[kZoneTableWords] = {};
    std::atomic<int32_t> badValues_{0};

public:
    // ---- end unit poll ----

private:
    // The octets live in one atomic word: a transfer takes all three (and whether they are
    // valid) at once, so an address changed during a poll is never sent half old, half new.
    struct TAddress {
        int a = -1, b = -1, c = -1;
        bool valid = false;
    };
    static uint64_t PackAddress(const TAddress &address);
    static TAddress UnpackAddress(uint64_t packed);

    TLinkCode Transfer(bool write, int unit, int count, const char *address, uint16_t *words, int index);
    TLinkCode Broadcast(const TAddress &address, int count, char letter, uint32_t start,
                        const uint16_t *words);
    // Length of the answer to this request (from the unit's address and the line's port, with
    // the answer's shape, the request's sequence byte and station), 0 when none
    // came within waitMs. *dropped: the code of what the unit sent that was no answer to it
    // (LINK_OK: nothing). waitMs runs on the real clock: it is network time.
    int WaitAnswer(uint8_t *buffer, int size, uint32_t destination, bool write, int count, int station,
                   uint8_t sequence, int waitMs, TLinkCode *dropped);
    static bool HasAnswerShape(const uint8_t *answer, int length, bool write, int count);
    // How long an attempt that is not the last waits with prompt retries: the unit's round trip
    // and four times its spread, never below kPromptFloorMs nor above the time-out; the whole
    // time-out while no round trip of the unit is known.
    int PromptWaitMs(int unit, int timeoutMs) const;
    void NoteRoundTrip(int unit, int64_t micros);

    IClock &clock_;
    std::atomic<int> attempts_{3};
    std::atomic<int> timeoutMs_{50};
    std::atomic<int> errorPause_{500};
    std::atomic<int> groupValue_{0};
    std::atomic<uint64_t> address_{0};   // set to "none" by the constructor
    uint8_t writeSequence_ = 0;
    uint8_t readSequence_ = 0;
    uint8_t frame_[MaxWriteFrameBytes + 77] = {};   // request being built, then the read answer
    uint8_t reply_[22] = {};                        // answer of a write
    uint8_t drain_[256] = {};                       // discarded datagrams
    std::atomic<int32_t> readCounts_[CounterCount] = {};
    std::atomic<int32_t> writeCounts_[CounterCount] = {};
    std::atomic<int32_t> revivals_{0};
    // Round trips of each unit 1..32 in microseconds (smoothed, and its mean deviation), each
    // timed from a frame's first attempt. Touched only by the line's holder.
    int64_t roundTrip_[33] = {};
    int64_t roundTripSpread_[33] = {};

public:
    static constexpr int kPromptFloorMs = 5;
};
