/*
 * Moves a work layout between its file record, the editor's data and the monitor's markers, and
 * decides which markers a result colours. LoadWorkSetting and SaveWorkSetting handle the record as
 * one block, and SyncWorkSetting turns it into editor data or back. For the monitor,
 * TWorkMarkerBoard::Apply makes markers from the record, then Update matches each result against
 * their keys. Names and paths lie in fixed byte fields as UTF-8, so they are read through
 * FieldBytes and written with room for a closing zero.
 */
#include "WorkLayout.h"

#include "ProgramFolder.h"
#include "SystemData.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>

namespace {
// A text field read up to its zero or its end.
QByteArray FieldBytes(const char *field, int size)
{
    // The size bound matters for a field filled to its last byte, which has no zero to stop at.
    int n = 0;
    while (n < size && field[n])
        ++n;
    return QByteArray(field, n);
}
}

QString WorkLayoutFolder()
{
    return ProgramFolder::File(QStringLiteral("WorkPositionMonitor"));
}

bool MakeWorkLayoutFolder()
{
    return QDir().mkpath(WorkLayoutFolder());
}

bool LoadWorkSetting(const QString &path, STWORKSETTING &ws)
{
    // Reading into a local record keeps ws unchanged when the read fails.
    STWORKSETTING read {};
    if (path.isEmpty() || !TSystemData::ReadFileBlock(path, &read, sizeof read, 0))
        return false;
    // The file's bytes may lack a closing zero, so the last one is forced.
    read.BitmapPath[sizeof read.BitmapPath - 1] = 0;
    for (char &c : read.BitmapPath)
        if (c == '\\')
            c = '/';
    ws = read;
    return true;
}

bool SaveWorkSetting(const QString &path, const STWORKSETTING &ws)
{
    return TSystemData::WriteFileBlock(path, &ws, sizeof ws, 0);
}

QString WorkBitmapPath(const STWORKSETTING &ws)
{
    return QString::fromUtf8(FieldBytes(ws.BitmapPath, sizeof ws.BitmapPath));
}

bool SetWorkBitmapPath(STWORKSETTING &ws, const QString &path)
{
    const QByteArray bytes = path.toUtf8();
    // A path of 255 bytes fits and one of 256 is refused, since the closing zero needs a byte.
    if (bytes.size() >= static_cast<int>(sizeof ws.BitmapPath))
        return false;
    std::memset(ws.BitmapPath, 0, sizeof ws.BitmapPath);
    std::memcpy(ws.BitmapPath, bytes.constData(), bytes.size());
    return true;
}

QString WorkLayoutShownName(const QString &path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).completeBaseName();
}

// Sets unit, program and name only; callers set Style and Shown themselves.
void SetMarkerKey(TWorkMarkerKey &key, int sno, int prgNo, const QString &name)
{
    key.SNo = sno;
    key.PrgNo = prgNo;
    std::memset(key.PosName, 0, sizeof key.PosName);
    QByteArray bytes = name.toUtf8();
    // 15 bytes at most, cut at a whole character.
    while (bytes.size() > 15) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut steps back to its
        // first byte. 14 letters and an "é" make 16 bytes: the cut moves from 15 to 14 and the
        // whole "é" goes.
        int cut = bytes.size() - 1;
        while (cut > 0 && (static_cast<uint8_t>(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    std::memcpy(key.PosName, bytes.constData(), bytes.size());
}

QString MarkerName(const TWorkMarkerKey &key)
{
    return QString::fromUtf8(FieldBytes(key.PosName, sizeof key.PosName));
}

bool MarkerMatches(const TWorkMarkerKey &key, const VMKNUME &result)
{
    if (!key.Shown)
        return false;
    if (key.Style == 0)
        return key.SNo == result.Spindle && (key.PrgNo == 0 || key.PrgNo == result.Program);
    // Only blanks at the end are dropped, so leading ones still count. Two empty names match.
    QByteArray mine = FieldBytes(key.PosName, sizeof key.PosName);
    QByteArray theirs = FieldBytes(result.Work_Pos, sizeof result.Work_Pos);
    while (theirs.endsWith(' '))
        theirs.chop(1);
    while (mine.endsWith(' '))
        mine.chop(1);
    return mine == theirs;
}

int WorkJudgeState(int16_t judgeFlags)
{
    // Flags in the high byte are ignored: 0x0100 alone gives -1.
    const int low = static_cast<uint16_t>(judgeFlags) & 0xFF;
    if (low & (JUDGE_FLAG_ALARM | JUDGE_FLAG_STOP))
        return WORK_STATE_ALARM;
    if (low & JUDGE_FLAG_OK)
        return WORK_STATE_OK;
    if (low & JUDGE_FLAG_NG)
        return WORK_STATE_NG;
    return -1;
}

uint32_t WorkStateFill(int state)
{
    switch (state) {
    case WORK_STATE_OK: return 0x00FF00;
    case WORK_STATE_NG: return 0xFF0000;
    case WORK_STATE_ALARM: return 0xFF00FF;
    default: return 0xFEFEFE;
    }
}

// Hiding a marker is enough to stop it from matching; its name, style and state stay until Apply
// sets them anew.
void TWorkMarkerBoard::Clear()
{
    for (Marker &m : markers_) {
        m.Key.Shown = false;
        m.Key.SNo = 0;
        m.Key.PrgNo = 0;
    }
}

void TWorkMarkerBoard::Apply(const STWORKSETTING &ws)
{
    // Entries not used in the new record must leave their markers hidden, so the old layout goes
    // first.
    Clear();
    for (int i = 0; i < WORK_MARKERS; ++i) {
        const STWORKENTRY &e = ws.Entry[i];
        if (!e.Used)
            continue;
        Marker &m = markers_[i];
        SetMarkerKey(m.Key, e.SNo, e.PrgNo, QString::fromUtf8(FieldBytes(e.PosName, sizeof e.PosName)));
        m.Key.Style = ws.DisplayType;
        m.Key.Shown = true;
        m.State = WORK_STATE_NONE;
    }
}

uint32_t TWorkMarkerBoard::Update(const VMKNUME &result, bool refreshing, uint32_t *matched)
{
    // The states are noted before the serial-number reset, so the result reports the net change. A
    // marker that goes from OK to none and back to OK within one call is not reported.
    int before[WORK_MARKERS];
    for (int i = 0; i < WORK_MARKERS; ++i)
        before[i] = markers_[i].State;
    if (refreshing) {
        const QByteArray serial = FieldBytes(result.Serial_No, sizeof result.Serial_No);
        // The stored serial starts empty, so the first result with a serial number also counts as
        // a new one.
        if (serial != FieldBytes(lastSerial_, sizeof lastSerial_)) {
            std::memset(lastSerial_, 0, sizeof lastSerial_);
            std::memcpy(lastSerial_, serial.constData(), serial.size());
            for (Marker &m : markers_)
                m.State = WORK_STATE_NONE;
        }
    }
    const int state = WorkJudgeState(result.Judge);
    uint32_t took = 0;
    for (int i = 0; i < WORK_MARKERS; ++i) {
        Marker &m = markers_[i];
        if (!MarkerMatches(m.Key, result))
            continue;
        m.LastResult = result;
        // The shift is unsigned because marker 31 uses the top bit.
        took |= 1u << i;
        // A result without a judgement is still stored and reported as matched, but the colour
        // stays.
        if (state >= 0)
            m.State = state;
    }
    if (matched)
        *matched = took;
    uint32_t changed = 0;
    // Markers that did not match can appear here too, when a new serial number reset them.
    for (int i = 0; i < WORK_MARKERS; ++i)
        if (markers_[i].State != before[i])
            changed |= 1u << i;
    return changed;
}

QString TWorkMarkerBoard::LastSerial() const
{
    return QString::fromUtf8(FieldBytes(lastSerial_, sizeof lastSerial_));
}

QSize WorkMarkerSize(int style)
{
    return style == 0 ? QSize(41, 41) : QSize(85, 21);
}

QString WorkMarkerUnitText(int sno)
{
    // Pads to two digits: unit 5 reads "05".
    return QString::asprintf("%2.2d", sno);
}

QString WorkMarkerProgramText(int prgNo)
{
    return prgNo == 0 ? QStringLiteral("ALL") : QString::asprintf("%2.2d", prgNo);
}

// A picture 103 wide in a panel 100 wide gets the offset -3 / 2 = -1.
QPoint CentredOffset(QSize panel, QSize image)
{
    // Integer division truncates toward zero, negative offsets included.
    return QPoint((panel.width() - image.width()) / 2, (panel.height() - image.height()) / 2);
}

QPoint DraggedPosition(QPoint markerTopLeft, QPoint grab, QPoint mouseInMarker)
{
    // With the marker at x 100, grabbed at 10 and the mouse now at 25 inside it, the marker moves
    // to 115.
    return markerTopLeft + mouseInMarker - grab;
}

void SyncWorkSetting(TWorkLayout &layout, STWORKSETTING &ws, bool toRecord)
{
    if (toRecord) {
        // Entries of hidden markers are skipped below, so this is what makes them all zero as the
        // record requires.
        std::memset(&ws, 0, sizeof ws);
        SetWorkBitmapPath(ws, layout.BitmapPath);
        ws.Stretch = layout.Stretch ? 1 : 0;
        ws.DisplayType = layout.DisplayType;
        for (int i = 0; i < WORK_MARKERS; ++i) {
            const TWorkMarkerKey &k = layout.Markers[i];
            if (!k.Shown)
                continue;
            STWORKENTRY &e = ws.Entry[i];
            e.SNo = k.SNo;
            e.PrgNo = k.PrgNo;
            std::memcpy(e.PosName, k.PosName, sizeof e.PosName);
            e.PosName[sizeof e.PosName - 1] = 0;
            e.X = layout.Places[i].x();
            e.Y = layout.Places[i].y();
            e.Used = 1;
        }
        return;
    }
    for (int i = 0; i < WORK_MARKERS; ++i) {
        layout.Markers[i].Shown = false;
        layout.Markers[i].SNo = layout.Markers[i].PrgNo = 0;
        layout.Places[i] = QPoint(0, 0);
    }
    const QString bitmap = WorkBitmapPath(ws);
    // A picture that is no longer a file is left out together with its stretch; the markers still
    // load.
    const bool exists = !bitmap.isEmpty() && QFileInfo(bitmap).isFile();
    layout.BitmapPath = exists ? bitmap : QString();
    layout.Stretch = exists && ws.Stretch != 0;
    // Other nonzero display types in a record come back as 1.
    layout.DisplayType = ws.DisplayType == 0 ? 0 : 1;
    for (int i = 0; i < WORK_MARKERS; ++i) {
        const STWORKENTRY &e = ws.Entry[i];
        if (!e.Used)
            continue;
        TWorkMarkerKey &k = layout.Markers[i];
        SetMarkerKey(k, e.SNo, e.PrgNo, QString::fromUtf8(FieldBytes(e.PosName, sizeof e.PosName)));
        k.Style = layout.DisplayType;
        k.Shown = true;
        layout.Places[i] = QPoint(e.X, e.Y);
    }
}

// The place of the marker is not set here; the returned index tells the caller which one to fill.
int AddWorkMarker(TWorkLayout &layout, int sno, int prgNo, const QString &name)
{
    for (int i = 0; i < WORK_MARKERS; ++i) {
        TWorkMarkerKey &k = layout.Markers[i];
        if (k.Shown)
            continue;
        SetMarkerKey(k, sno, prgNo, name);
        k.Style = layout.DisplayType;
        k.Shown = true;
        return i;
    }
    return -1;
}
