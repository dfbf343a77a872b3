#pragma once
// The simple system beep, through a seam: the program's windows install the real beep at start,
// tests install a counter, and a program without windows stays silent.
class ISound {
public:
    virtual ~ISound() = default;
    virtual void Beep() = 0;
};

namespace SoundSeam {
ISound *Current();                  // nullptr while nobody installed one
void Set(ISound *sound);            // nullptr: silent again
}

// The beep a refused input gives.
void SystemBeep();
