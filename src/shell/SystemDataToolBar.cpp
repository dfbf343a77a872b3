// ToolBar.dls: the tool bar of the user's, read at start and written by the tool-bar editor.
#include "SystemData.h"

#include "AtomicFile.h"
#include "ToolBarFile.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

bool TSystemData::ReadWriteToolBar(STTOOLBAR &bar, int mode)
{
    const QString path = ToolBarFile::Path();
    if (mode == 0) {
        std::memset(&bar, 0, sizeof bar);
        QByteArray text;
        if (!ReadFileBytes(path, &text, kTextFileLimit))
            return false;
        ToolBarFile::ParseText(text, bar);
        return true;
    }
    if (mode != 1)
        return false;
    if (bar.count < 1) {
        // The default set comes back at the next start only when the file is really gone.
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            return true;
        return QFile::remove(path);
    }
    return WriteFileAtomically(path, ToolBarFile::FormatText(bar));
}
