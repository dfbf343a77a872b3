#include "ProgramResultsHost.h"

#include "ProgramHost.h"
#include "ReceiveThread.h"
#include "ResultHistory.h"
#include "SystemData.h"
#include "WinComms.h"

const TResultHistory &TProgramResultsHost::ResultHistory()
{
    return *host_.history_;
}

TReceiveSettingTable TProgramResultsHost::ReceiveSettings()
{
    return *host_.receive_;
}

bool TProgramResultsHost::Collecting()
{
    return host_.collecting_;
}

void TProgramResultsHost::StopThreads()
{
    for (auto &t : host_.threads_)
        t->Stop();
}

bool TProgramResultsHost::ReplaceRecords(const TReceiveSettingTable &records)
{
    TReceiveThread *threads[4] = {host_.threads_[0].get(), host_.threads_[1].get(), host_.threads_[2].get(),
                                  host_.threads_[3].get()};
    return ReplaceReceiveRecords(*host_.receive_, records, threads, 4);
}

bool TProgramResultsHost::SaveRecords()
{
    // The user's records from now on, also over a file that could not be read at start.
    const bool saved = host_.receive_->Save(TReceiveSettingTable::FileName());
    if (saved)
        host_.receiveWritable_ = true;
    return saved;
}

bool TProgramResultsHost::SkipPendingResults()
{
    // Done by each line's thread at its next visit of a unit (the threads stand still here), so
    // a unit that does not answer never holds up the window. What a unit held when the threads
    // stopped is still collected; only what it pressed since is skipped.
    int newest[kReceiveUnitCount + 1];
    host_.UnitsNewest(newest);
    if (host_.collecting_)
        for (int &v : newest)
            if (v < 0)
                v = TProgramHost::kNotCollected;
    host_.ArmResumingStarts(false, newest, host_.collecting_);
    return true;
}

void TProgramResultsHost::StartThreads()
{
    for (auto &t : host_.threads_)
        t->Start(true);
}
