#include "PostJudgeAdapter.h"

#include <cstring>

TPostJudgeAdapter::TPostJudgeAdapter() : record_(std::make_unique<STPOSTJUDGEFILE>()) {}

int16_t TPostJudgeAdapter::Judge(int number, const VMKWAVE &wave)
{
    // A fresh record per request: nothing of the previous file may carry over.
    std::memset(static_cast<void *>(record_.get()), 0, sizeof(STPOSTJUDGEFILE));
    if (!engine_.LoadRegistered(number, *record_))
        return -1;
    return engine_.Judge(*record_, wave);
}
