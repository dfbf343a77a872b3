#pragma once
// The note a collection switched off on purpose leaves beside the day files: each unit's newest
// result index at that moment. The next start collects what a unit held up to it and skips only
// what was pressed after; without a note (a crash, a kill, a power loss) nothing is skipped.
#include <QString>

QString CollectOffNotePath(const QString &dataFolder);
// indexes[1..32]: a unit's newest index, or -1 for a unit not known (left out of the note).
bool WriteCollectOffNote(const QString &dataFolder, const int *indexes);
// False when there is no note (or it is not one). indexes[1..32]: -1 for a unit it leaves out.
bool ReadCollectOffNote(const QString &dataFolder, int *indexes);
// A start removes it, so that a run ending without Collect off leaves none.
bool RemoveCollectOffNote(const QString &dataFolder);
