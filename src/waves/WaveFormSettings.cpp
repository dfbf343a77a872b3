/*
 * Loads and stores the waveform window's choices in one section of the forms' ini file. Read and
 * Write must use the same keys, value types and section, or a choice is lost at the next start.
 * Numbers are taken as they stand in the file, so range checks fall to their users, as PageToShow
 * does for the page.
 */
#include "WaveFormSettings.h"

#include "FormsIni.h"
#include "IniFile.h"

// Each mode has its own section, so the two keep separate choices; a mode other than 1 uses the
// monitor's.
QString TWaveFormSettings::Section(int mode)
{
    return mode == 1 ? QStringLiteral("Wave_Viewer") : QStringLiteral("Wave_Monitor");
}

// Item numbers count from 1. The default set is 1, 6 to 11, 16, 17 and 34 to 37: 13 items, exactly
// the most that may be chosen.
bool TWaveFormSettings::DefaultPrintItem(int item)
{
    return item == 1 || (item >= 6 && item <= 11) || item == 16 || item == 17 || (item >= 34 && item <= 37);
}

void TWaveFormSettings::Read(const QString &section, const QString &saveFolder)
{
    // One pass over the file for all of the keys.
    const TMemIniFile ini(FormsIni::Path());
    for (int c = 0; c < WAVE_CHART_COUNT; ++c) {
        Sca[c] = ini.ReadInteger(section, QStringLiteral("CH%1_Sca").arg(c + 1), 0);
        Gra[c] = ini.ReadInteger(section, QStringLiteral("CH%1_Gra").arg(c + 1), 0);
    }
    SpindleIndex = ini.ReadInteger(section, QStringLiteral("SpindleIndex"), 0);
    for (int u = 0; u < 32; ++u)
        SelectSpindle[u] = ini.ReadInteger(section, QStringLiteral("SelectSpindle%1").arg(u + 1), 0);
    PageControlPageIndex = ini.ReadInteger(section, QStringLiteral("PageControlPageIndex"), 0);
    CH2_Synchronize = ini.ReadBool(section, QStringLiteral("CH2_Synchronize"), false);
    CH3_Synchronize = ini.ReadBool(section, QStringLiteral("CH3_Synchronize"), false);
    FileSaveFolder = ini.ReadString(section, QStringLiteral("FileSaveFolder"), saveFolder);
    OpenFileName = ini.ReadString(section, QStringLiteral("OpenFileName"), QString());
    // Keys are numbered from 1 while the array starts at 0, so PrintItemsArray1 fills
    // PrintItems[0]. The defaults apply key by key.
    for (int i = 0; i < WAVE_PRINT_ITEMS; ++i)
        PrintItems[i] = ini.ReadInteger(section, QStringLiteral("PrintItemsArray%1").arg(i + 1),
                                        DefaultPrintItem(i + 1) ? 1 : 0);
}

void TWaveFormSettings::Write(const QString &section) const
{
    TMemIniFile ini(FormsIni::Path());
    for (int c = 0; c < WAVE_CHART_COUNT; ++c) {
        ini.WriteInteger(section, QStringLiteral("CH%1_Sca").arg(c + 1), Sca[c]);
        ini.WriteInteger(section, QStringLiteral("CH%1_Gra").arg(c + 1), Gra[c]);
    }
    ini.WriteInteger(section, QStringLiteral("SpindleIndex"), SpindleIndex);
    for (int u = 0; u < 32; ++u)
        ini.WriteInteger(section, QStringLiteral("SelectSpindle%1").arg(u + 1), SelectSpindle[u]);
    ini.WriteInteger(section, QStringLiteral("PageControlPageIndex"), PageControlPageIndex);
    ini.WriteBool(section, QStringLiteral("CH2_Synchronize"), CH2_Synchronize);
    ini.WriteBool(section, QStringLiteral("CH3_Synchronize"), CH3_Synchronize);
    ini.WriteString(section, QStringLiteral("FileSaveFolder"), FileSaveFolder);
    ini.WriteString(section, QStringLiteral("OpenFileName"), OpenFileName);
    for (int i = 0; i < WAVE_PRINT_ITEMS; ++i)
        ini.WriteInteger(section, QStringLiteral("PrintItemsArray%1").arg(i + 1), PrintItems[i]);
    // Must follow the last write, so that every key is included in what is saved.
    ini.UpdateFile();
}

int TWaveFormSettings::PageToShow(int designPage) const
{
    // A stored index such as -1 gives the page set in the form's design.
    return PageControlPageIndex >= 0 && PageControlPageIndex < WAVE_PAGE_COUNT ? PageControlPageIndex : designPage;
}
