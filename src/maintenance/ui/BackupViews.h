#pragma once
// The backup window's views on windows of other subsystems that exist: each opener closes an
// open window of its kind and opens the backup view on its converted part of the image.
void RegisterBackupViews();
