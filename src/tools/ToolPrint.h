#pragma once
// The print-out of a tool record on the line printer: heading, date, the head block (unit, tool
// and motor type with rules), then the tool, basic and gain fields in the left half and the motor
// fields from the same line in the right half.
#include "ToolRecords.h"

#include <QString>

#include <functional>

class TPrintLayout;

struct TToolPrintTexts {
    QString dateText;                   // behind "The printing date : "
    QString unitCaption, unitText;      // "SP No." and the unit's text
    QString toolCaption, toolText;      // "Tool type"
    QString motorCaption, motorText;    // "Motor type"
    QString loadFormat = QStringLiteral("%1.2f");
    QString strokeFormat = QStringLiteral("%1.2f");
    // The caption of a print key (language file), the table's caption as default.
    std::function<QString(const QString &key, const QString &defaultText)> caption;
};

// False when the print dialog was cancelled (nothing printed).
bool PrintToolRecord(TPrintLayout &print, const STTOOLDATA &tool, const TToolPrintTexts &texts);
