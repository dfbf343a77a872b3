#pragma once
// The unit's own address and ports (its network item) read and written from a window: each runs
// as a transfer job, and the outcome reaches the window once the job has ended.
#include <cstdint>
#include <functional>

class QObject;
class IVmkForm;
class TWinComms;

// Reads the item; show takes its 8 words after a good read. A failed read gives warning 6; a
// cancelled one nothing.
void ReceiveUnitNetItem(IVmkForm *window, QObject *context, int unit,
                        std::function<void(const uint16_t *words)> show);

// Writes through transmit (one of TUnitNetItem's Transmit functions); message 138 names the unit
// after a good write, warning 6 tells a failure, a cancelled write says nothing.
void TransmitUnitNetItem(IVmkForm *window, QObject *context, int unit,
                         std::function<int(TWinComms &comms)> transmit);
