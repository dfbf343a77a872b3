#pragma once
// The waveform window's own keys of its Forms.din section ("Wave_Monitor" or "Wave_Viewer"):
// scale and graph-kind boxes, the unit box and its ticked units, the page, the synchronisation
// boxes, the save folder, the viewer's source file and the print items. The window base keeps
// the position and size.
#include "WaveSetting.h"

#include <QString>

#include <cstdint>

constexpr int WAVE_PRINT_ITEMS = 40;
constexpr int WAVE_PAGE_COUNT = 3;

struct TWaveFormSettings {
    int Sca[WAVE_CHART_COUNT] = {};     // CH1_Sca..CH7_Sca: 0 Auto, 1 Data, 2 Manual
    int Gra[WAVE_CHART_COUNT] = {};     // CH1_Gra..CH7_Gra: graph kind 0..6
    int SpindleIndex = 0;               // item of SNo: 0 "Select", n unit n
    int32_t SelectSpindle[32] = {};     // ticked flag of unit n at n - 1
    int PageControlPageIndex = 0;       // as read; only 0..2 choose a page (PageToShow)
    bool CH2_Synchronize = false;
    bool CH3_Synchronize = false;
    QString FileSaveFolder;
    QString OpenFileName;
    int32_t PrintItems[WAVE_PRINT_ITEMS] = {};   // PrintItemsArray1..40 at 0..39

    static QString Section(int mode);   // "Wave_Monitor" (0) or "Wave_Viewer" (1)
    // Defaults where a key is missing: saveFolder for FileSaveFolder, print items 1, 6..11, 16,
    // 17, 34..37 on.
    void Read(const QString &section, const QString &saveFolder);
    void Write(const QString &section) const;
    // The page to show: the stored index when it names one of the three pages, else designPage.
    int PageToShow(int designPage) const;
    static bool DefaultPrintItem(int item);     // item 1..40
};
