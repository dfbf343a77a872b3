#pragma once
// File > Data conversion: an old set (numerical file and wave files, OldDataFiles.h) chosen in
// an open dialog is converted into a new day database chosen in a save dialog, under the wait
// dialog of the owner window (the main window). The folders of both dialogs are kept as
// ConversionOpenFolder and ConversionSaveFolder in section Main of Forms.din.
#include "OldDataConversion.h"

#include <QString>

#include <functional>

class QWidget;

struct TDataConversionRun {
    bool Converted = false;         // a conversion ran (both files chosen, the target accepted)
    QString Source;
    QString Target;
    TConversionSummary Summary;
};

TDataConversionRun ConvertDataFiles(QWidget *owner);

// Called on the conversion's worker after each step with the job's progress; tests hold a step
// here until their Cancel has reached the worker. Empty by default.
std::function<void(IProgress &progress)> &ConversionStepSeam();
