#pragma once
// Restarting the link after the communication settings changed: the receive threads stand still
// while the unit table or the ports change, the sockets are closed and opened again, and the
// threads poll again while collection is on.
#include <functional>

class TReceiveThread;
class TWinComms;

// What the program gives the link's windows: whether Collect is ticked and the four threads.
class ILinkHost {
public:
    virtual ~ILinkHost() = default;
    virtual bool Collecting() = 0;
    // The receive thread of line 0..3; null when there is none.
    virtual TReceiveThread *ReceiveThread(int line) = 0;
};

// Set by the program host while its threads exist; null otherwise.
extern ILinkHost *LinkHost;

// While collecting: stops the four threads (each returns once its pass has ended). Then runs
// change (the table or the ports change with nothing polling), closes the sockets, opens them
// again and, while collecting, starts the threads polling. Returns OpenSockets' result: false
// means a line could not be opened (the caller shows message 11; that line's thread skips it).
bool RestartLink(TWinComms &comms, ILinkHost *host, const std::function<void()> &change = {});
