/*
 * Beeps through the application and plays one looping file at a time; the player exists from a
 * successful PlayLoop until StopLoop or destruction.
 */
#include "WidgetSound.h"

#include <QApplication>
#include <QFileInfo>
#include <QUrl>

#ifdef VAROMEK_HAVE_MULTIMEDIA
#include <QSoundEffect>
#endif

// Built without Qt Multimedia the loop plays nothing; the dialogs that ask for it still work.
struct TWidgetSound::TPlayer {
#ifdef VAROMEK_HAVE_MULTIMEDIA
    QSoundEffect effect;
#endif
};

// Defined here because unique_ptr needs the complete TPlayer to delete it.
TWidgetSound::TWidgetSound() = default;
TWidgetSound::~TWidgetSound() = default;

void TWidgetSound::Beep()
{
    QApplication::beep();
}

bool TWidgetSound::PlayLoop(const QString &file)
{
    // Comes before the file test, so a call with a missing file also silences the old loop.
    StopLoop();
    if (!QFileInfo(file).isFile())
        return false;
#ifdef VAROMEK_HAVE_MULTIMEDIA
    player_ = std::make_unique<TPlayer>();
    player_->effect.setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    player_->effect.setLoopCount(QSoundEffect::Infinite);
    player_->effect.play();
    return true;
#else
    return false;
#endif
}

void TWidgetSound::StopLoop()
{
#ifdef VAROMEK_HAVE_MULTIMEDIA
    if (player_)
        player_->effect.stop();
#endif
    player_.reset();
}
