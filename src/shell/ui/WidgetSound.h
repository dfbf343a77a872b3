#pragma once
// The beep on screen and the looping alarm sound: installed with SoundSeam::Set at start-up.
#include "Sound.h"

#include <memory>

class TWidgetSound : public ISound {
public:
    TWidgetSound();
    ~TWidgetSound() override;
    void Beep() override;
    bool PlayLoop(const QString &file) override;
    void StopLoop() override;

private:
    struct TPlayer;
    std::unique_ptr<TPlayer> player_;
};
