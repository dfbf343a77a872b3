/*
 * Keeps one shared backup image for the tool windows, converts its register words into a tool
 * record and opens a view through a registered function.
 */
#include "ToolBackupView.h"

#include "WinComms.h"

#include <cstring>
#include <mutex>

namespace ToolBackupView {
namespace {
// Guards the pointer alone; the image is const, and a reader's shared_ptr keeps it alive after a
// replacement.
std::mutex imageLock;
std::shared_ptr<const STBACKUPIMAGE> heldImage;
}

STTOOLDATA ToolRecordOf(const STBACKUPIMAGE &image)
{
    uint16_t words[kToolBlockWords + kToolMotorWords] = {};
    std::memcpy(words, image.Words + kToolBlock.Number(), kToolBlockWords * sizeof(uint16_t));
    std::memcpy(words + kToolBlockWords, image.Words + kToolMotorBlock.Number(),
                kToolMotorWords * sizeof(uint16_t));
    STTOOLDATA tool{};
    TWinComms::ConvertToolRecord(&tool, words, TOOL_GROUP_ALL, 0);
    return tool;
}

Opener &OpenerSeam()
{
    // Built on first use, so registration during static initialisation finds it ready.
    static Opener opener;
    return opener;
}

bool Available() { return bool(OpenerSeam()); }

QWidget *Open(QWidget *owner, const STBACKUPIMAGE &image)
{
    if (!Available())
        return nullptr;
    // Stored before the opener runs, so windows it creates can already read Image().
    SetImage(std::make_shared<const STBACKUPIMAGE>(image));
    return OpenerSeam()(owner, image);
}

std::shared_ptr<const STBACKUPIMAGE> Image()
{
    std::lock_guard<std::mutex> lock(imageLock);
    return heldImage;
}

void SetImage(std::shared_ptr<const STBACKUPIMAGE> image)
{
    std::lock_guard<std::mutex> lock(imageLock);
    heldImage = std::move(image);
}
}
