#pragma once
// What a receive thread calls for a unit's post-judge request: the engine of subsystem 5 behind
// the link's small interface. One per thread, each with its own engine and record.
#include "PostJudge.h"
#include "ReceiveThread.h"

#include <memory>

class TPostJudgeAdapter : public IPostJudgeEngine {
public:
    TPostJudgeAdapter();
    // The NG bits of the wave judged against the file registered under number; -1 when that
    // file cannot be loaded.
    int16_t Judge(int number, const VMKWAVE &wave) override;

private:
    TPostJudge engine_;
    std::unique_ptr<STPOSTJUDGEFILE> record_;    // 168,504 bytes: kept off the thread's stack
};
