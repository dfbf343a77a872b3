#pragma once
// The small dialogs the result windows open, behind seams that tests answer.
#include "CsvSettingControls.h"

#include <QString>

#include <functional>

class QWidget;

// The numeric keypad for a whole number in range.min..range.max, titled range.title, starting
// from text: the typed text, or an empty text when cancelled.
using TKeypadDialog = std::function<QString(QWidget *owner, const CsvGrid::DigitRange &range, const QString &text)>;
TKeypadDialog &ResultsKeypad();

// The save dialog of a CSV file ("CSV File (*.csv)", extension "csv") in the folder of
// startPath: the chosen path, or an empty text when cancelled.
using TSaveDialog = std::function<QString(QWidget *owner, const QString &startPath)>;
TSaveDialog &CsvSaveDialog();
