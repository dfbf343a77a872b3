#pragma once
// The I/O monitor's lamps: 32 input and 32 output bits of one unit, named and grouped by
// IOlist.dls, followed from the unit while nothing is forced and set by the user on the forced
// side. No widgets: the window mirrors this state into its buttons.
#include <QString>

#include <cstdint>

class TWinComms;

namespace IoMonitor {
constexpr int Sides = 2;          // 0 inputs, 1 outputs
constexpr int Bits = 32;
constexpr int HalfBits = 16;
// Remote enable values the window shows (D000000).
enum TMode : int { ModeNone = -1, ModeNo = 0, ModeInput = 1, ModeOutput = 2 };
constexpr int RefusedMessage = 82;

struct TLampDef {
    bool visible = false;
    int group = 0;                // 0: the lamp never stays down
    QString caption;
};

// IOlist.dls: sections Input and Output, keys "01".."32", value "group,caption". A missing file
// or an empty value hides the lamp.
struct TIoList {
    TLampDef lamp[Sides][Bits];
};
TIoList ReadIoList(const QString &path);
// The same from the file's bytes.
TIoList ReadIoListBytes(const QByteArray &bytes);

// A lamp's Tag as the interlock knows it: its bit value within its 16-bit half.
inline int LampTag(int bit) { return 1 << (bit % HalfBits); }

// What one poll brought from the unit.
struct TPoll {
    bool enableRead = false;      // false: the enable word was not read (list dropped down)
    bool enableOk = false;
    int32_t enable = 0;
    bool ioOk = false;
    int32_t inputs = 0;
    int32_t outputs = 0;
};

// The poll's reads on a worker: the enable word unless skipped, then both I/O words when the
// mode shown is 0..2. shownMode: the mode the list shows when the enable read is skipped.
TPoll ReadPoll(TWinComms &comms, int unit, bool readEnable, int shownMode);

class TLamps {
public:
    void SetList(const TIoList &list) { list_ = list; }
    const TIoList &List() const { return list_; }

    bool Down(int side, int bit) const { return down_[side][bit]; }
    int Mode() const { return mode_; }
    bool RefreshAll() const { return refreshAll_; }
    void SetRefreshAll() { refreshAll_ = true; }

    // Steps 1..5 of a poll: the mode shown, then the lamps (the forced side keeps the user's
    // bits once the refresh-all flag is clear).
    void ApplyPoll(const TPoll &poll);
    // The user chose a mode in the list (written to the unit by the caller).
    void ChooseMode(int mode);
    // Whether the lamps of a side take clicks: operation window only, on the forced side.
    bool GroupEnabled(int side, bool operationWindow) const;

    enum class TClick { Ignored, Refused, Write };
    // A click on a lamp that the button turned to nowDown. Write: *word is the side's new word;
    // Refused: the lamp is up again and message 82 is due; Ignored: mode No (nothing written).
    TClick Click(int side, int bit, bool nowDown, int32_t *word);
    int32_t Word(int side) const;

private:
    bool Interlocked(int tag) const;

    TIoList list_;
    bool down_[Sides][Bits] = {};
    int mode_ = ModeNone;
    bool refreshAll_ = true;
};
}
