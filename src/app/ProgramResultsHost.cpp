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
    // a unit that does not answer never holds up the window.
    TUnitStart starts[kReceiveUnitCount];
    for (int u = 1; u <= kReceiveUnitCount; ++u) {
        if (!host_.receive_->IsEnabled(u))
            continue;
        starts[u - 1].Armed = true;
        starts[u - 1].Skip = true;
    }
    host_.ArmUnitStarts(starts);
    return true;
}

void TProgramResultsHost::StartThreads()
{
    for (auto &t : host_.threads_)
        t->Start(true);
}
