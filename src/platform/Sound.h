#pragma once
// The simple system beep and a looping alarm sound, through a seam: the program's windows install
// the real player at start, tests install a counter, and a program without windows stays silent.
#include <QString>

class ISound {
public:
    virtual ~ISound() = default;
    virtual void Beep() = 0;
    // A wave file played again and again until StopLoop; false when it cannot be played (no
    // file, no audio device), which is not an error for the caller.
    virtual bool PlayLoop(const QString &file) { (void)file; return false; }
    virtual void StopLoop() {}
};

namespace SoundSeam {
ISound *Current();                  // nullptr while nobody installed one
void Set(ISound *sound);            // nullptr: silent again
}

// The beep a refused input gives.
void SystemBeep();
