#pragma once
// How a line rig's link is set up, by name: TLineOptions().RetryCount(2).TimeoutMs(20).
#include "WinComms.h"

struct TLineOptions {
    int retryCount = 3;
    int timeoutMs = 500;
    STCOMMUNICATION table {};

    TLineOptions &RetryCount(int n) { retryCount = n; return *this; }
    TLineOptions &TimeoutMs(int ms) { timeoutMs = ms; return *this; }
    TLineOptions &Table(const STCOMMUNICATION &t) { table = t; return *this; }
};
