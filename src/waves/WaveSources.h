#pragma once
// What the waveform windows read of the running program: the collected-wave history (30 waves
// per unit with their zone lines) and the names of the extra channels. The program host sets them
// while its global objects exist; tests set their own.
#include <QString>

#include <functional>

class TResultHistory;

struct TWaveSources {
    TResultHistory *History = nullptr;
    // The display name of a channel code; false for a code the channel list does not hold.
    std::function<bool(int code, QString *name)> FindWaveChannel;
};

namespace WaveSources {
void Set(const TWaveSources &sources);
const TWaveSources &Get();
void Clear();
}
