/*
 * Applies a settings change and reopens the sockets while polling is halted.
 */
#include "LinkRestart.h"

#include "ReceiveThread.h"
#include "WinComms.h"

ILinkHost *LinkHost = nullptr;

bool RestartLink(TWinComms &comms, ILinkHost *host, const std::function<void()> &change)
{
    // Read once, so that the stop and the start loops agree even if change alters the collecting
    // state; a null host skips both.
    const bool collecting = host && host->Collecting();
    if (collecting)
        for (int line = 0; line < TWinComms::LineCount; ++line)
            if (TReceiveThread *t = host->ReceiveThread(line))
                t->Stop();
    if (change)
        change();
    comms.CloseSockets();
    const bool opened = comms.OpenSockets();
    if (collecting)
        for (int line = 0; line < TWinComms::LineCount; ++line)
            if (TReceiveThread *t = host->ReceiveThread(line))
                t->Start(true);
    return opened;
}
