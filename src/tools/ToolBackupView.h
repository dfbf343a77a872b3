#pragma once
// The tool windows over a unit's backup image: the backup window opens the tool window on the
// image, and the proofread windows opened from that view (Tag 1000) read the same image instead
// of the unit. The backup window reaches the tool windows only through this seam.
#include "BackupImage.h"
#include "ToolRecords.h"

#include <functional>
#include <memory>

class QWidget;

namespace ToolBackupView {
// The tool record of an image: the tool block R000200..R000339 and the motor words
// R000660..R000679, converted from the unit's form.
STTOOLDATA ToolRecordOf(const STBACKUPIMAGE &image);

// Filled by the tool windows' registration: opens (and shows) the tool window over the image as a
// backup view. Unset while the tool windows are not built into the program.
using Opener = std::function<QWidget *(QWidget *owner, const STBACKUPIMAGE &image)>;
Opener &OpenerSeam();
// Whether a tool view can be opened (the backup window enables its Tool button by it).
bool Available();
// Keeps a copy of the image for the proofread windows, then opens the tool window; null when
// nothing is registered.
QWidget *Open(QWidget *owner, const STBACKUPIMAGE &image);

// The image of the backup view opened last (null before any): what a proofread window with
// Tag 1000 reads. Tests set it directly.
std::shared_ptr<const STBACKUPIMAGE> Image();
void SetImage(std::shared_ptr<const STBACKUPIMAGE> image);
}
