#pragma once
// The waveform window's save dialog: one file and what to write there, behind a seam that tests
// answer.
#include <QString>

#include <functional>

class QWidget;

enum { WAVE_SAVE_WAVES = 1, WAVE_SAVE_ENVELOPE = 2, WAVE_SAVE_CSV = 3 };

struct TWaveSaveChoice {
    QString Path;       // empty: cancelled
    int Kind = 0;       // WAVE_SAVE_*
};

using TWaveSaveDialog = std::function<TWaveSaveChoice(QWidget *owner, const QString &folder)>;
// Empty: the Qt file dialog with the three filters, asking before it overwrites.
TWaveSaveDialog &WaveSaveDialogSeam();
TWaveSaveChoice RunWaveSaveDialog(QWidget *owner, const QString &folder);
