// The tool microcontroller behind the unit's relay: each request written to the relay block is
// answered by the tool model, the answer posted as the relay's reply words.
#include "EmulatedUnit.h"

#include <algorithm>

namespace unitemu {

void EmulatedUnit::AnswerToolMcu(uint16_t mode)
{
    uint8_t request[12];
    for (size_t k = 0; k < 6; ++k) {
        request[2 * k] = uint8_t(relayRequest_[k] & 0xFF);
        request[2 * k + 1] = uint8_t(relayRequest_[k] >> 8);
    }
    relayAnswer_.fill(0);
    if (request[0] != '@') {
        // No tool message at all (a bare relay check): echoed with "OK", as the relay's own
        // loop-back answers it.
        relayAnswer_[0] = relayRequest_[0];
        relayAnswer_[1] = 0x4B4F;
        return;
    }
    const uint8_t *lf = std::find(request, request + 12, uint8_t('\n'));
    const size_t size = lf == request + 12 ? 12 : size_t(lf - request) + 1;
    const std::vector<uint8_t> answer = mcu_.Answer(request, size, mode, faults_.mcuRefuse, sensorCount_);
    for (size_t i = 0; i < answer.size() && i < 12; ++i)
        relayAnswer_[i / 2] = uint16_t(relayAnswer_[i / 2] | (answer[i] << (i % 2 ? 8 : 0)));
}

std::string EmulatedUnit::McuItem(char item)
{
    std::lock_guard<std::mutex> l(mutex_);
    return mcu_.Item(item);
}

bool EmulatedUnit::SetMcuItem(char item, const std::string &payload)
{
    std::lock_guard<std::mutex> l(mutex_);
    return mcu_.SetItem(item, payload);
}

bool EmulatedUnit::McuCalOn()
{
    std::lock_guard<std::mutex> l(mutex_);
    return mcu_.CalOn();
}

ToolMcuModel::Stats EmulatedUnit::McuStats()
{
    std::lock_guard<std::mutex> l(mutex_);
    return mcu_.Statistics();
}

}  // namespace unitemu
