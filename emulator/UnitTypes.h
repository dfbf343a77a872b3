#pragma once
// Plain records of the unit emulator: profiles, pressings, faults, options, figures.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace unitemu {

// Controller generations the emulator can stand in for.
//   V101    type word 10105: 60-word results, older amplifier, no maintenance
//   V102    type word 10260: 80-word results, version word D000010 = 10200
//   V102Old type word 10244: 80-word results, below the fieldbus static-item limit
enum class Profile { V101, V102, V102Old };

const char *ProfileName(Profile p);
bool ParseProfile(const std::string &text, Profile &out);
int16_t ProfileTypeWord(Profile p);
bool ProfileIs80Word(Profile p);

// One selectable extra wave channel, as listed in the PC's wave-channel file
// ("code, scale index, name"). Scale index 0 stores 16.16, 1..4 value x 1/10/100/1000.
struct ExpChannel {
    int code = 0;
    int scaleIndex = 0;
    std::string name;
};

// Judge flags of a pressing (numerical word 50, low byte).
enum JudgeFlag : uint8_t { kJudgeAlarm = 0x01, kJudgeStop = 0x02, kJudgeOk = 0x04, kJudgeNg = 0x08 };

// What one pressing looks like. Values are in engineering units; the unit scales them.
struct PressSpec {
    int program = 1;                 // 1..31
    uint8_t judgeFlags = kJudgeOk;
    uint32_t judgeCode = 0;          // high 16 bits minus-NG, low 16 bits plus-NG
    uint16_t itemEnable = 0x0003;    // bit i = item i judged
    int judgeTable = 1;              // 1..32
    int zoneTable = 0;               // 0 = none, 1..31
    int samples = 200;               // 0..1000
    int samplingMs = 1;
    // Samples and interval as given here; false: once a PC has written the unit's sampling detail
    // (R047200) the pressing takes count, interval and start/end step from it.
    bool samplesGiven = false;
    int exp1 = -1, exp2 = -1;        // channel codes; -1 = the unit's R047145 choice
    int postJudge = 0;               // 1..255: ask the PC to judge the wave (80-word units)
    int lastStep = 3;                // 1..128
    // Judge box of the wave head (load lower, load upper, stroke lower, stroke upper); without
    // it the unit sends 0, peak load x 1.2, 0, peak stroke x 1.2.
    bool hasBox = false;
    double box[4] = {0, 0, 0, 0};
    double peakLoad = 12.34;         // kN
    double peakStroke = 45.67;       // mm
    double cycleTime = 1.234;        // s
    double zeroValue = 0.0;
    std::string modelType = "MODEL-A";
    std::string serialNo;            // empty: "SN" + index
    std::string workPos = "POS1";
};

// A fault that fires with a probability, or on the next k occasions (next wins).
struct FaultChance {
    double probability = 0.0;
    int next = 0;
    bool Armed() const { return probability > 0.0 || next > 0; }
};

struct AddressRange {
    char device = 'R';
    uint32_t first = 0;
    uint32_t last = 0;               // inclusive
};

// Misbehaviour on request, per unit. All off by default.
struct UnitFaults {
    // Frames
    FaultChance dropRequest;         // the frame is lost before the unit sees it
    FaultChance dropAnswer;          // the unit acts but its answer is lost
    FaultChance lateAnswer;          // the answer is held and sent just before the next answer
    FaultChance duplicateAnswer;     // the answer goes out twice
    FaultChance badChecksum;         // read answers carry a wrong checksum
    FaultChance wrongStation;        // read answers carry station + 1
    FaultChance wrongSequence;       // answers carry sequence + 1
    FaultChance badLength;           // read answers carry one extra word (L = 2n + 2)
    FaultChance otherAddress;        // the answer leaves from 127.b.c.254 instead of the unit
    int delayMs = 0;                 // every answer waits this long (real time) ...
    int jitterMs = 0;                // ... plus 0..jitter
    bool nakAllWrites = false;
    std::vector<AddressRange> nakRanges;   // writes touching these are refused
    std::vector<AddressRange> muteRanges;  // reads touching these get no answer
    bool offline = false;            // the unit hears nothing, broadcasts included
    // Handshakes
    bool commandBusyForever = false; // C000324 keeps the code
    bool refuseAllCommands = false;
    std::set<int> refuseCommands;    // these codes end in a refusal code
    bool mailboxBusyForever = false; // C000214 keeps its request
    std::set<int> refuseItems;       // mailbox items answered with 0xFFFF
    int relayBusyReads = 0;          // tool relay: the next request shows busy for this many reads
    bool relayBusyForever = false;   // tool relay: C000424 never returns to 0
    FaultChance relayMismatch;       // tool relay: a reply for another message (re-posted on 2)
    char mcuRefuse = 0;              // tool MCU: answers "N" for this item ('A'..'P'), '*' to all
    bool ampBusyForever = false;     // amplifier message: word 3 stays 1
    bool ampRefuse = false;          // amplifier message: word 3 low byte 0xFF
    // Amplifier messages fail (0xFF) from the k-th on, counted from now; 0 = off. Counts down
    // like FaultChance::next and stays at 1 once it fires.
    int ampFailFrom = 0;
    // Post-judge request edge values (-1 = real value)
    int postJudgeCount = -1;         // sample count raised (0, > 1000)
    int postJudgeNumber = -1;        // request number raised (e.g. 0x8000)
    bool strictAreaClear = false;    // a 0 at D000143 clears area 0 only (literal behaviour)
    // Remote run control: after a start, this many reads of the outputs C000166..167 still show
    // "started" off (a large number: never).
    int startedHiddenReads = 0;
    // Writes (not to all units) are refused from the k-th on, counted from now; 0 = off. Counts
    // down like ampFailFrom: a step in the middle of a sequence fails.
    int nakWritesFrom = 0;
};

// Ordinary options of a unit (not faults).
struct UnitBehaviour {
    int commandDelayMs = 100;        // C000324 completes after this (unit clock); 0 = in the write
    int mailboxDelayMs = 0;          // C000214 completes after this; 0 = in the write
    uint16_t refusalCode = 0xFFFF;   // what C000324 shows for a refused command
    bool verifyCheckBytes = false;   // refuse calibration entries with a bad check byte
    // Mailbox items 0..2 (maintenance information) change only while C000232 = 1. Off: the
    // torque store writes items 1 and 0 without opening the access and must get through.
    bool maintenanceItemsNeedAccess = false;
    bool strictNet = false;          // ignore frames whose network byte is not ours
    int waveEvery = 1;               // record a wave every k pressings (1 = lock-step)
    int postJudgeDefaultWaitMs = 3000;   // used when R000691 holds 0
    // A pressing that waited behind an answered post-judge request and asks for one itself
    // raises it this long after the answer: the PC clears request words right after its
    // answer and would wipe a request raised in between.
    int postJudgeGapMs = 100;
    int runMs = 300;                 // a remote-started run lasts this long, then presses
    // A run of a slot that holds a program walks its steps instead: each executable step this
    // long, a jump (0x400) taken at most this often per jump step.
    int stepMs = 20;
    int loops = 2;
    int startHoldMs = 200;           // the "started" output stays on this long after a run
    int originMs = 1000;             // an origin return lasts this long
    int voltageWaveDelayMs = 1000;   // D008594 = 1 -> wave recorded after this
    int voltageWaveSamples = 1000;   // samples of a recorded voltage wave, 1..4,000
    int fieldbusQueryDelayMs = 500;  // C000114 = 1 -> addresses shown after this
    // A write that comes again byte for byte from the same sender, as the next frame the
    // unit gets from it and within this time, is the PC retrying after a lost answer: it
    // is answered again but neither stored nor run through the hooks again. 0: every
    // frame is new.
    int retryWindowMs = 5000;
};

// Mix of judgements for automatic pressing (weights).
struct JudgeMix {
    int ok = 90;
    int ng = 8;
    int alarm = 2;
};

struct UnitStats {
    // Frames in
    uint64_t readsIn = 0, writesIn = 0, broadcastsIn = 0;
    uint64_t badFrames = 0;          // failed the frame check: ignored
    uint64_t wrongStation = 0;       // not ours: ignored
    uint64_t wrongNet = 0;           // strict-net: ignored
    uint64_t badReadAddress = 0;     // read outside memory: ignored
    uint64_t droppedRequests = 0, offlineIgnored = 0;
    uint64_t bytesIn = 0;
    // Frames out
    uint64_t readAnswers = 0, acks = 0, naks = 0;
    uint64_t retriedWrites = 0;      // acknowledged again without being applied again
    uint64_t droppedAnswers = 0, lateAnswers = 0, duplicateAnswers = 0;
    uint64_t bytesOut = 0;
    // Unit activity
    uint64_t pressings = 0, waves = 0, ngWaves = 0;
    uint64_t lostNumerical[4] = {0, 0, 0, 0};   // entries the PC can no longer see, per area
    uint64_t lostWaves[4] = {0, 0, 0, 0};
    uint64_t pointerAcks = 0;        // area acknowledge flag taken
    uint64_t commands = 0, commandsDone = 0, commandsRefused = 0;
    uint64_t mailboxRequests = 0, mailboxDone = 0, mailboxRefused = 0;
    uint64_t postJudgeRequests = 0, postJudgeAnswers = 0, postJudgeTimeouts = 0;
    uint64_t resets = 0, clockSets = 0, alarms = 0;
    uint64_t remoteStarts = 0, remoteStops = 0, originReturns = 0, voltageWaves = 0;
    uint64_t programRuns = 0, programSteps = 0;   // runs that walked a slot's program, steps walked
    uint64_t relayRequests = 0, relayReplies = 0, ampMessages = 0;
    // Amplifier messages by command: alarm reads (0x33), clears (0x82), voltage (0x01), others.
    uint64_t ampAlarmReads = 0, ampAlarmClears = 0, ampVoltageReads = 0, ampOtherMessages = 0;
    uint64_t ampRefused = 0;         // answered 0xFF (closed, refused or the fail-from fault)
    uint64_t channelCommits = 0, torqueTakeOvers = 0, serialTestStarts = 0, serialTestStops = 0;
    // Tool record taken over (command 3), command 12 after it, tool type changes (C001400 = 1),
    // proofread switches (commands 10 and 11).
    uint64_t toolTakeOvers = 0, toolFollowUps = 0, toolTypeChanges = 0, proofreadSwitches = 0;
    // Manual operation and settings: motor operations (commands 1, 4, 5 with the C000310 block),
    // ZERO commands (D000006), pulse resets (command 20), multi-unit requests (D000018 block),
    // origin stops (D008588), fieldbus settings taken (R000040), fieldbus address queries
    // (C000114), serial channels taken (D000149).
    uint64_t motorOperations = 0, zeroCommands = 0, pulseResets = 0, multiUnitRequests = 0, originStops = 0;
    // Motor commands by mode (0 servo off, 3 positioning, 4 speed and JOG), and those ignored
    // while the unit ran or returned to its origin.
    uint64_t motorServoOffs = 0, motorPositionings = 0, motorSpeeds = 0, motorIgnored = 0;
    uint64_t fieldbusApplies = 0, fieldbusQueries = 0, portCommits = 0;

    UnitStats &operator+=(const UnitStats &o);
};

// One datagram seen or sent by the emulator.
struct FrameLogEntry {
    int64_t timeMs = 0;              // steady clock, real time
    int unit = 0;                    // 0 for the broadcast socket
    bool outgoing = false;
    uint32_t peerAddress = 0;        // host order
    uint16_t peerPort = 0;
    uint16_t localPort = 0;
    std::vector<uint8_t> bytes;
};

}  // namespace unitemu
