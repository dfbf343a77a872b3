#pragma once
// What the verb families of varomek-judgectl share. Each family answers the verbs it knows: the
// tool's exit code (0 done, 1 failed, 2 bad use, 3 differences found, 130 cancelled), or -1 when
// the verb is not one of its own.
#include <QStringList>

constexpr int kJudgeCtlDiffers = 3;
constexpr int kJudgeCtlCancelled = 130;

// The whole usage on stderr; returns 2.
int JudgeCtlUsage();

// Judge tables in files and units (JudgeCtlTables.cpp).
int RunTableVerbs(const QStringList &args);
const char *TableVerbsUsage();
// The post-judge registration list, demo file and judging a day file (JudgeCtlPostJudge.cpp).
int RunPostJudgeVerbs(const QStringList &args);
const char *PostJudgeVerbsUsage();
// Zone files and a unit's zone tables (JudgeCtlZone.cpp).
int RunZoneVerbs(const QStringList &args);
const char *ZoneVerbsUsage();
