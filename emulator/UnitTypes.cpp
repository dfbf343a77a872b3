/*
 * Ties each controller profile to its text name and type word, and adds up counter records.
 * ProfileName and ParseProfile have to keep the same spellings, or a printed name could no longer
 * be read back. The 80-word property is worked out from the type word, so changing a number in
 * ProfileTypeWord can change the result layout reported for that profile.
 */
#include "UnitTypes.h"

namespace unitemu {

const char *ProfileName(Profile p)
{
    switch (p) {
    case Profile::V101: return "v101";
    case Profile::V102: return "v102";
    case Profile::V102Old: return "v102-old";
    }
    // Reached only by a value outside the enumerators. With no default case, compilers can warn
    // when a new profile is missing from the switch.
    return "?";
}

bool ParseProfile(const std::string &text, Profile &out)
{
    // The match is exact and case-sensitive, and out keeps its old value when the text is unknown.
    if (text == "v101") out = Profile::V101;
    else if (text == "v102") out = Profile::V102;
    else if (text == "v102-old") out = Profile::V102Old;
    else return false;
    return true;
}

int16_t ProfileTypeWord(Profile p)
{
    switch (p) {
    case Profile::V101: return 10105;
    case Profile::V102: return 10260;
    case Profile::V102Old: return 10244;
    }
    return 0;
}

bool ProfileIs80Word(Profile p)
{
    const int v = ProfileTypeWord(p);
    // Picks out the hundreds digit of the type word: 10260 leaves 260 and then 2, 10244 also gives
    // 2, while 10105 gives 1. The 0 returned for an unknown profile counts as not 80-word.
    return (v % 10000) / 100 == 2;
}

// Adds field by field, so a counter added to UnitStats needs its own term here; without one it
// still compiles but silently stays out of the totals.
UnitStats &UnitStats::operator+=(const UnitStats &o)
{
    readsIn += o.readsIn; writesIn += o.writesIn; broadcastsIn += o.broadcastsIn;
    badFrames += o.badFrames; wrongStation += o.wrongStation; wrongNet += o.wrongNet;
    badReadAddress += o.badReadAddress; droppedRequests += o.droppedRequests;
    offlineIgnored += o.offlineIgnored; bytesIn += o.bytesIn;
    readAnswers += o.readAnswers; acks += o.acks; naks += o.naks;
    retriedWrites += o.retriedWrites;
    droppedAnswers += o.droppedAnswers; lateAnswers += o.lateAnswers;
    duplicateAnswers += o.duplicateAnswers; bytesOut += o.bytesOut;
    pressings += o.pressings; waves += o.waves; ngWaves += o.ngWaves;
    // Losses are summed area by area, index to index; the bound must match the size of both arrays
    // in UnitStats.
    for (int i = 0; i < 4; ++i) {
        lostNumerical[i] += o.lostNumerical[i];
        lostWaves[i] += o.lostWaves[i];
    }
    pointerAcks += o.pointerAcks;
    commands += o.commands; commandsDone += o.commandsDone; commandsRefused += o.commandsRefused;
    mailboxRequests += o.mailboxRequests; mailboxDone += o.mailboxDone; mailboxRefused += o.mailboxRefused;
    postJudgeRequests += o.postJudgeRequests; postJudgeAnswers += o.postJudgeAnswers;
    postJudgeTimeouts += o.postJudgeTimeouts;
    resets += o.resets; clockSets += o.clockSets; alarms += o.alarms;
    programRuns += o.programRuns; programSteps += o.programSteps;
    remoteStarts += o.remoteStarts; remoteStops += o.remoteStops; originReturns += o.originReturns;
    voltageWaves += o.voltageWaves;
    relayRequests += o.relayRequests; relayReplies += o.relayReplies; ampMessages += o.ampMessages;
    ampAlarmReads += o.ampAlarmReads; ampAlarmClears += o.ampAlarmClears;
    ampVoltageReads += o.ampVoltageReads; ampOtherMessages += o.ampOtherMessages; ampRefused += o.ampRefused;
    channelCommits += o.channelCommits; torqueTakeOvers += o.torqueTakeOvers;
    serialTestStarts += o.serialTestStarts; serialTestStops += o.serialTestStops;
    toolTakeOvers += o.toolTakeOvers; toolFollowUps += o.toolFollowUps;
    toolTypeChanges += o.toolTypeChanges; proofreadSwitches += o.proofreadSwitches;
    motorOperations += o.motorOperations; zeroCommands += o.zeroCommands; pulseResets += o.pulseResets;
    multiUnitRequests += o.multiUnitRequests; originStops += o.originStops;
    motorServoOffs += o.motorServoOffs; motorPositionings += o.motorPositionings; motorSpeeds += o.motorSpeeds;
    motorIgnored += o.motorIgnored;
    fieldbusApplies += o.fieldbusApplies; fieldbusQueries += o.fieldbusQueries; portCommits += o.portCommits;
    return *this;
}

}  // namespace unitemu
