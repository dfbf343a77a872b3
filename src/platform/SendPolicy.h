#pragma once
// Process-wide guard on where datagrams may go. Test and benchmark mains switch it to
// LoopbackOnly; the program leaves it open and sends where the settings say.
#include <atomic>
#include <cstdint>

namespace SendPolicy {
enum class Mode { Open, LoopbackOnly };
void SetMode(Mode mode);
Mode CurrentMode();
// addressHostOrder: IPv4 address, most significant octet first in the number.
bool Allows(uint32_t addressHostOrder);
// Sends refused by the policy, for tests and debug figures.
uint64_t RefusedCount();
void CountRefusal();
}
