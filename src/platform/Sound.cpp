/*
 * Keeps the installed player in one atomic pointer and never deletes it, so ownership stays
 * outside.
 */
#include "Sound.h"

#include <atomic>

namespace {
std::atomic<ISound *> current {nullptr};
}

ISound *SoundSeam::Current()
{
    return current.load();
}

void SoundSeam::Set(ISound *sound)
{
    current.store(sound);
}

void SystemBeep()
{
    // Loaded once, so a Set(nullptr) on another thread cannot null the pointer between test and
    // call.
    if (ISound *s = current.load())
        s->Beep();
}
