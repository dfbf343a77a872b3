#pragma once
// The beep on screen: installed with SoundSeam::Set at start-up.
#include "Sound.h"

class TWidgetSound : public ISound {
public:
    void Beep() override;
};
