/*
 * Turns a line of console text into calls on the emulated units with a text reply, and turns
 * command-line flags into a starting configuration. ExecuteConsoleLine cuts the line into words
 * and picks a handler by the first; the handler has UnitsOf resolve the second word into unit
 * numbers, reads the options through small parsers that answer false on bad text, and then loops
 * over the units. Nothing is kept here between lines: the state lives in the UnitEmulator passed
 * in. The flags must be parsed before the emulator starts, since Start makes its units from the
 * configuration.
 */
#include "UnitEmulatorConsole.h"
#include "UnitAddresses.h"

#include "AtomicFile.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <functional>
#include <optional>
#include <sstream>

namespace unitemu {

namespace {

// Cuts at runs of whitespace, so no returned word is empty and a caller may look at w[0][0] once
// it knows the list is not. There is no quoting: a value with a blank in it arrives as two words.
// A blank line gives an empty list.
std::vector<std::string> Split(const std::string &line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// Accepts a whole number inside lo..hi and leaves out untouched on failure, so a default set by
// the caller stays. Base 0 lets strtol choose the base by prefix: "10" is ten, "0x10" is 16 and
// "010" is octal 8, unlike ToUnsigned, which reads "010" as ten.
bool ToInt(const std::string &s, long lo, long hi, int &out)
{
    if (s.empty())
        return false;
    char *end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 0);
    // strtol stops at the first character it cannot use, so anything but the terminator there
    // means trailing text, as in "12a". A number beyond long comes back as the nearest limit of
    // long, which the range test refuses wherever lo and hi lie inside those limits.
    if (*end != '\0' || v < lo || v > hi)
        return false;
    out = static_cast<int>(v);
    return true;
}

// An unsigned word up to hi, decimal or "0x" hex (a leading 0 alone is still decimal).
bool ToUnsigned(const std::string &s, unsigned long long hi, uint32_t &out)
{
    // A bare "0x" is too short to count as hex; it goes on as decimal and fails at the 'x'.
    // Handlers whose option is always hexadecimal put "0x" in front of the text themselves. A
    // prefix typed by the user still works there: "0x0x1F" leaves "0x1F", and strtoull in base 16
    // skips that prefix, giving 31.
    const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    const std::string digits = hex ? s.substr(2) : s;
    // strtoull would skip leading blanks and accept a sign, turning "-1" into a huge number, so
    // the first character must be a digit. The letters a to f pass this test for decimal text too,
    // but strtoull then stops at once and the check of *end refuses them.
    if (digits.empty() || !std::isxdigit(static_cast<unsigned char>(digits[0])))
        return false;
    char *end = nullptr;
    const unsigned long long v = std::strtoull(digits.c_str(), &end, hex ? 16 : 10);
    // Text beyond 64 bits comes back as the largest unsigned long long, which is above any hi used
    // in this file (at most 0xFFFFFFFF). Overflow is therefore refused here, and the cast below
    // loses no bits.
    if (*end != '\0' || v > hi)
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

// Takes whatever strtod takes, exponents included, provided the whole text is used up. Unlike
// ToInt it stores into out even when it returns false, so the caller must test the result before
// it uses the value.
bool ToDouble(const std::string &s, double &out)
{
    if (s.empty())
        return false;
    char *end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return *end == '\0';
}

// The words are matched exactly and in lower case. Other text, "ON" or "true" for instance,
// returns false and leaves out as it was.
bool ToBool(const std::string &s, bool &out)
{
    if (s == "on" || s == "1" || s == "yes") out = true;
    else if (s == "off" || s == "0" || s == "no") out = false;
    else return false;
    return true;
}

// "0.05" = probability, "next3" = the next three times, "off" = never.
bool ToChance(const std::string &s, FaultChance &out)
{
    if (s == "off") {
        // Clears both the probability and the count. The two branches below each set one field and
        // keep the other, so drop=0.05 followed by drop=next3 leaves a probability of 0.05 and a
        // count of 3 in the same FaultChance.
        out = FaultChance{};
        return true;
    }
    // rfind with start position 0 can match at the beginning only, so this is a prefix test. A
    // plain "next" leaves an empty rest, which ToInt refuses.
    if (s.rfind("next", 0) == 0) {
        int k;
        if (!ToInt(s.substr(4), 0, 1000000, k))
            return false;
        out.next = k;
        return true;
    }
    // Text without a known word must be a number from 0 to 1, both ends included; "5" is refused
    // and not read as five percent.
    double p;
    if (!ToDouble(s, p) || p < 0.0 || p > 1.0)
        return false;
    out.probability = p;
    return true;
}

// Splits at the first '=', so the value may hold further ones: "serial=A=B" gives "serial" and
// "A=B". An empty key is refused, an empty value is not, which lets "serial=" mean an empty text.
// Neither output changes on failure.
bool SplitKeyValue(const std::string &arg, std::string &key, std::string &value)
{
    const size_t eq = arg.find('=');
    if (eq == std::string::npos || eq == 0)
        return false;
    key = arg.substr(0, eq);
    value = arg.substr(eq + 1);
    return true;
}

// The units a command names: a number, a list ("1-4,7") or "all".
bool UnitsOf(UnitEmulator &emu, const std::string &text, std::vector<int> &units, std::string &error)
{
    if (text == "all") {
        // "all" stands for the units this emulator holds, which may be fewer than 32, so the check
        // below is not needed for it.
        units = emu.Units();
        return true;
    }
    if (!ParseNumberList(text, 1, 32, units)) {
        error = "bad unit \"" + text + "\"\n";
        return false;
    }
    // emu.Unit(u) has HasUnit(u) as its precondition, so a handler must pass through here before
    // it touches a unit. One missing unit refuses the whole list: with units 1 and 2 running,
    // "1-3" gives an error and changes nothing.
    for (int u : units)
        if (!emu.HasUnit(u)) {
            error = "unit " + std::to_string(u) + " is not emulated\n";
            return false;
        }
    return true;
}

// box=LL,LU,SL,SU: the judge box in kN and mm, four numbers.
bool ParseBox(const std::string &text, PressSpec &spec)
{
    // The numbers are gathered here first, so a malformed box leaves spec as it was.
    double values[4];
    size_t start = 0;
    for (int k = 0; k < 4; ++k) {
        const size_t comma = text.find(',', start);
        // The first three numbers must be followed by a comma and the fourth must not. "1,2,3"
        // fails at the third number and "1,2,3,4,5" at the fourth, so exactly four get through.
        if ((k < 3) != (comma != std::string::npos))
            return false;
        if (!ToDouble(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), values[k]))
            return false;
        // After the fourth number comma is npos and this sum wraps to 0; the loop ends there, so
        // that start is not used.
        start = comma + 1;
    }
    spec.hasBox = true;
    std::copy(values, values + 4, spec.box);
    return true;
}

// Builds one PressSpec from the options, then presses each named unit with its own copy of it. The
// line is read to its end before any unit is pressed, so a bad option leaves the units alone. An
// option given twice takes its last value.
std::string CommandPress(UnitEmulator &emu, const std::vector<std::string> &w)
{
    std::vector<int> units;
    std::string error;
    if (w.size() < 2)
        return "usage: press UNIT [count=N] [prog=N] [judge=OK|NG|ALARM|STOP] [flags=N] [pj=N] [samples=N] [load=KN] "
               "[stroke=MM] [jt=N] [zt=N] [step=N] [exp1=C] [exp2=C] [serial=TEXT] [model=TEXT] [wp=TEXT] "
               "[code=HEX] [enable=HEX]\n"
               "       [box=LL,LU,SL,SU]\n";
    if (!UnitsOf(emu, w[1], units, error))
        return error;
    PressSpec spec;
    int count = 1;
    // code= and flags= are held aside and applied after the loop, so their place relative to
    // judge= makes no difference. In "press 1 code=5 judge=NG" the judge word stores code 2 first,
    // and the 5 replaces it afterwards.
    bool codeGiven = false;
    uint32_t code = 0;
    int flags = -1;     // raw judge flags, combined ones too (9: NG with alarm); after judge=
    bool serialGiven = false, wpGiven = false;
    for (size_t i = 2; i < w.size(); ++i) {
        std::string k, v;
        // Every branch below repeats the test of ok, so an argument without '=' falls through to
        // the last else and ends in the error reply, as an unknown key does. A new key needs the
        // same guard.
        bool ok = SplitKeyValue(w[i], k, v);
        if (ok && k == "count") ok = ToInt(v, 1, 100000, count);
        else if (ok && k == "prog") ok = ToInt(v, 1, 31, spec.program);
        else if (ok && k == "judge") {
            // The judge word is raised to capitals first, so judge=ng and judge=NG are the same.
            // NG is the one word that also stores a judge code.
            std::string j = v;
            std::transform(j.begin(), j.end(), j.begin(), ::toupper);
            if (j == "OK") spec.judgeFlags = kJudgeOk;
            else if (j == "NG") { spec.judgeFlags = kJudgeNg; spec.judgeCode = 0x00000002; }
            else if (j == "ALARM") spec.judgeFlags = kJudgeAlarm;
            else if (j == "STOP") spec.judgeFlags = kJudgeStop;
            else ok = false;
        }
        else if (ok && k == "flags") ok = ToInt(v, 0, 255, flags);
        else if (ok && k == "pj") ok = ToInt(v, 0, 255, spec.postJudge);
        else if (ok && k == "samples") { ok = ToInt(v, 0, 1000, spec.samples); spec.samplesGiven = true; }
        else if (ok && k == "load") ok = ToDouble(v, spec.peakLoad);
        else if (ok && k == "stroke") ok = ToDouble(v, spec.peakStroke);
        else if (ok && k == "jt") ok = ToInt(v, 1, 32, spec.judgeTable);
        else if (ok && k == "zt") ok = ToInt(v, 0, 31, spec.zoneTable);
        else if (ok && k == "step") ok = ToInt(v, 1, 128, spec.lastStep);
        else if (ok && k == "exp1") ok = ToInt(v, 0, 255, spec.exp1);
        else if (ok && k == "exp2") ok = ToInt(v, 0, 255, spec.exp2);
        // The unit's text fields hold 16, 16 and 8 characters.
        else if (ok && k == "serial") { ok = v.size() <= 16; spec.serialNo = v; serialGiven = true; }
        else if (ok && k == "model") { ok = v.size() <= 16; spec.modelType = v; }
        else if (ok && k == "wp") { ok = v.size() <= 8; spec.workPos = v; wpGiven = true; }
        // Judge code (high half minus-NG, low half plus-NG) and the items judged; they apply
        // after judge=, which sets a code of its own for NG.
        else if (ok && k == "code") { codeGiven = ok = ToUnsigned(v, 0xFFFFFFFFull, code); }
        else if (ok && k == "enable") {
            uint32_t e = 0;
            ok = ToUnsigned(v, 0xFFFFull, e);
            spec.itemEnable = static_cast<uint16_t>(e);
        }
        else if (ok && k == "box") ok = ParseBox(v, spec);
        else ok = false;
        if (!ok)
            return "bad press option \"" + w[i] + "\"\n";
    }
    if (codeGiven)
        spec.judgeCode = code;
    // -1 marks flags= as not given, because 0 is a value the user may ask for. With "judge=NG
    // flags=9" the flags become 9 while the judge code 2 set by the word stays.
    if (flags >= 0)
        spec.judgeFlags = static_cast<uint8_t>(flags);
    std::string out;
    for (int u : units) {
        // Without serial= or wp= a pressing carries the unit's standing workpiece, as its
        // automatic pressings do, so a demo's new workpiece and the work-position views agree.
        PressSpec one = spec;
        // The standing serial number and work position are read per unit and go into the copy,
        // never into spec. Filling spec itself would carry the first unit's texts on to the next
        // ones.
        const EmulatedUnit::StandingWork standing = emu.Unit(u).StandingWorkNow();
        if (!serialGiven)
            one.serialNo = standing.serialNo;
        // A unit without a standing work position gets "POS" and its number, "POS3" for unit 3. An
        // empty standing serial number is passed on empty.
        if (!wpGiven)
            one.workPos = standing.workPos.empty() ? "POS" + std::to_string(u) : standing.workPos;
        if (count > 1) {
            // Index 0 stands for "no index yet": the reply then says that the pressing waits
            // behind a post-judge. PressMany takes the whole count in one call, and the index it
            // returns is reported as the last one.
            const int index = emu.Unit(u).PressMany(one, count);
            out += "unit " + std::to_string(u) + " " + std::to_string(count) + " pressings" +
                   (index ? ", last index " + std::to_string(index) : ", the last queued behind post-judge") + "\n";
            continue;
        }
        const int index = emu.Unit(u).Press(one);
        out += "unit " + std::to_string(u) + (index ? " pressing index " + std::to_string(index) : " pressing queued behind post-judge") + "\n";
    }
    return out;
}

// The code is tested before the units are resolved, so a missing or bad code shows the usage text.
// Code 0 is a valid input and travels through SetAlarm like any other; only the wording of the
// reply differs.
std::string CommandAlarm(UnitEmulator &emu, const std::vector<std::string> &w)
{
    std::vector<int> units;
    std::string error;
    int code = 0, sub = 0, step = 0;
    if (w.size() < 3 || !ToInt(w[2], 0, 65535, code))
        return "usage: alarm UNIT CODE [sub=N] [step=N]   (CODE 0 clears)\n";
    if (!UnitsOf(emu, w[1], units, error))
        return error;
    // The options start at the fourth word, since the third is the code. The step may be 0, its
    // default, up to 128.
    for (size_t i = 3; i < w.size(); ++i) {
        std::string k, v;
        bool ok = SplitKeyValue(w[i], k, v);
        if (ok && k == "sub") ok = ToInt(v, 0, 65535, sub);
        else if (ok && k == "step") ok = ToInt(v, 0, 128, step);
        else ok = false;
        if (!ok)
            return "bad alarm option \"" + w[i] + "\"\n";
    }
    for (int u : units)
        emu.Unit(u).SetAlarm(code, sub, step);
    return code ? "alarm " + std::to_string(code) + " raised\n" : "alarm cleared\n";
}

// Takes exactly one state word, in lower case. The word is translated before the loop over the
// units, so an unknown one changes no unit.
std::string CommandState(UnitEmulator &emu, const std::vector<std::string> &w)
{
    std::vector<int> units;
    std::string error;
    if (w.size() != 3)
        return "usage: state UNIT initial|running|standby|origin|battery\n";
    if (!UnitsOf(emu, w[1], units, error))
        return error;
    EmulatedUnit::State s;
    if (w[2] == "initial") s = EmulatedUnit::State::Initial;
    else if (w[2] == "running") s = EmulatedUnit::State::Running;
    else if (w[2] == "standby") s = EmulatedUnit::State::Standby;
    else if (w[2] == "origin") s = EmulatedUnit::State::Origin;
    else if (w[2] == "battery") s = EmulatedUnit::State::Battery;
    else return "unknown state \"" + w[2] + "\"\n";
    for (int u : units)
        emu.Unit(u).SetState(s);
    return "state " + w[2] + "\n";
}

// Prints count words from one address for each unit, eight to a row. "dump 5 R047210 6" gives one
// row that starts with "05 R047210:" and holds six values; with a count of 10 a second row starts
// at R047218. Without a count one word is shown.
std::string CommandDump(UnitEmulator &emu, const std::vector<std::string> &w)
{
    std::vector<int> units;
    std::string error;
    char device;
    uint32_t address;
    int count = 1;
    // device and address are set only when ParseAddressText succeeds; the || order makes sure that
    // nothing below reads them otherwise.
    if (w.size() < 3 || !ParseAddressText(w[2], device, address) || (w.size() > 3 && !ToInt(w[3], 1, 4096, count)))
        return "usage: dump UNIT ADDRESS [COUNT]   e.g. dump 5 R047210 6\n";
    if (!UnitsOf(emu, w[1], units, error))
        return error;
    // The whole span is tested, not just its first word, so a dump that would run past the end is
    // refused before ReadWords is asked. The device and address ranges come from UnitMemory, as
    // ParseAddressText checks the form of the text only.
    if (!UnitMemory::Contains(device, address, uint32_t(count)))
        return "outside the unit's memory\n";
    std::string out;
    char buf[64];
    for (int u : units) {
        const auto words = emu.Unit(u).ReadWords(device, address, uint32_t(count));
        for (int i = 0; i < count; ++i) {
            // A row header is due at every eighth word. The line break goes in front of each
            // header but a unit's first, and the one after the loop closes the last row, so no
            // blank lines appear between units.
            if (i % 8 == 0) {
                std::snprintf(buf, sizeof buf, "%s%02d %c%06u:", i ? "\n" : "", u, device, address + uint32_t(i));
                out += buf;
            }
            std::snprintf(buf, sizeof buf, " %5u", words[size_t(i)]);
            out += buf;
        }
        out += "\n";
    }
    return out;
}

// Writes consecutive words from one address on, the same ones to each unit. The values are
// collected first, so a bad value leaves memory untouched.
std::string CommandWrite(UnitEmulator &emu, const std::vector<std::string> &w)
{
    std::vector<int> units;
    std::string error;
    char device;
    uint32_t address;
    if (w.size() < 4 || !ParseAddressText(w[2], device, address))
        return "usage: write UNIT ADDRESS VALUE...\n";
    if (!UnitsOf(emu, w[1], units, error))
        return error;
    std::vector<uint16_t> words;
    for (size_t i = 3; i < w.size(); ++i) {
        int v;
        // The range covers signed and unsigned 16-bit notation alike: -1 and 65535 both become
        // 0xFFFF in the cast.
        if (!ToInt(w[i], -32768, 65535, v))
            return "bad value \"" + w[i] + "\"\n";
        words.push_back(static_cast<uint16_t>(v));
    }
    for (int u : units)
        if (!emu.Unit(u).WriteWords(device, address, words, true))
            return "outside the unit's memory\n";
    return "written\n";
}

// ---- seed: a backup image pattern in a unit's setting words ----
// Every word a backup image covers gets a value that differs per word and per unit, so block
// edges and kept words show in a check; the words the emulator itself acts on keep theirs.
bool SeedKeeps(uint32_t r)
{
    using namespace addr;
    // A range covers first up to, but not including, first + count: { 100, 3 } would keep 100, 101
    // and 102.
    struct Range {
        uint32_t first, count;
    };
    static const Range kKept[] = {
        {kTypeWord.number, 1},             // the profile's type word
        {kToolValid.number, 1},            // tool set
        {kPostJudgeWait.number, 1},
        {kNgPointers.number, 3},           // ring pointers
        {kNumericalPointers.number, 3},
        {kWavePointers.number, 3},
        {kAlarmPointer.number, 1},
        {kWaveChannels.number, 1},         // wave settings
        {kWaveDetail.number, 4},
        {kJudgeChannels.number, 1},
    };
    // Only the number is compared, not the device letter, so the question makes sense for R words
    // alone, which is what CommandSeed asks about. A word that the emulator starts to act on needs
    // an entry in the table above, or seeding will overwrite it.
    for (const Range &k : kKept)
        if (r >= k.first && r < k.first + k.count)
            return true;
    return false;
}

// Fills two R spans with the pattern and skips the words SeedKeeps names. "pattern" is the only
// kind accepted.
std::string CommandSeed(UnitEmulator &emu, const std::vector<std::string> &w)
{
    std::vector<int> units;
    std::string error;
    if (w.size() != 3 || w[2] != "pattern")
        return "usage: seed UNIT pattern\n";
    if (!UnitsOf(emu, w[1], units, error))
        return error;
    // The spans are R0 to R47999 and R503000 to R519575; R words between them are not touched.
    constexpr uint32_t kLowWords = 48000, kHighFirst = 503000, kHighWords = 16576;
    for (int u : units) {
        // One WithMemory call covers both spans, so under the per-unit lock no frame can see a
        // half-seeded unit. The writes go straight to the UnitMemory and not through WriteWords.
        emu.Unit(u).WithMemory([u](UnitMemory &m) {
            const auto seed = [&](uint32_t first, uint32_t count) {
                for (uint32_t r = first; r < first + count; ++r)
                    if (!SeedKeeps(r)) {
                        // Kept to 16 bits, this gives 700 + 514 + 1 = 1215 for word 100 of unit 2,
                        // 1222 for the next word and 1472 for word 100 of unit 3. As 7 is odd, no
                        // value repeats within 65536 consecutive words, so a shifted block shows.
                        // Two units differ by at most 31 * 257 = 7967, which is below 65536, so
                        // their values for one word never coincide.
                        const uint16_t v = uint16_t(r * 7u + uint32_t(u) * 257u + 1u);
                        m.Write('R', r, &v, 1);
                    }
            };
            seed(0, kLowWords);
            seed(kHighFirst, kHighWords);
        });
    }
    return "seeded\n";
}

// Changes the named faults and keeps the others: it copies a unit's UnitFaults, edits the copy
// word by word and stores it at the end. Whether a word is accepted does not depend on the unit,
// so a bad option already stops the command at the first unit, before any SetFaults.
std::string CommandFault(UnitEmulator &emu, const std::vector<std::string> &w)
{
    std::vector<int> units;
    std::string error;
    if (w.size() < 3)
        return "usage: fault UNIT key=value...  (drop, drop-answer, late, dup, badsum, station, seq, length,\n"
               "  other = probability or nextK; delay, jitter = ms; nak = all|off|R000100-R000200;\n"
               "  mute = off|R047192-R047192 (reads of the range get no answer);\n"
               "  offline, cmd-busy, mbx-busy, strict-area = on|off; cmd-refuse = CODE|all|off;\n"
               "  mbx-refuse = ITEM|off; pj-count, pj-number = N|off; relay-busy = READS;\n"
               "  relay-mismatch = probability or nextK; relay-stuck, amp-busy, amp-refuse = on|off;\n"
               "  mcu-refuse = ITEM|all|off (the tool MCU answers \"N\" for item A..P, or to everything);\n"
               "  amp-fail-from = K|off (amplifier messages fail from the K-th on);\n"
               "  started-hidden = READS (after a start the outputs show \"started\" only later);\n"
               "  nak-from = K|off (writes are refused from the K-th on); clear)\n";
    if (!UnitsOf(emu, w[1], units, error))
        return error;
    for (int u : units) {
        UnitFaults f = emu.Unit(u).Faults();
        for (size_t i = 2; i < w.size(); ++i) {
            // "clear" has no '=' and must be caught before the split. It works in place: "fault 5
            // clear drop=0.1" leaves just the new fault, while "fault 5 drop=0.1 clear" leaves
            // none.
            if (w[i] == "clear") {
                f = UnitFaults{};
                continue;
            }
            std::string k, v;
            bool ok = SplitKeyValue(w[i], k, v);
            // This empty branch keeps a word without '=' away from the key tests, so ok stays
            // false and the error below is returned.
            if (!ok) {
            } else if (k == "drop") ok = ToChance(v, f.dropRequest);
            else if (k == "drop-answer") ok = ToChance(v, f.dropAnswer);
            else if (k == "late") ok = ToChance(v, f.lateAnswer);
            else if (k == "dup") ok = ToChance(v, f.duplicateAnswer);
            else if (k == "badsum") ok = ToChance(v, f.badChecksum);
            else if (k == "station") ok = ToChance(v, f.wrongStation);
            else if (k == "seq") ok = ToChance(v, f.wrongSequence);
            else if (k == "length") ok = ToChance(v, f.badLength);
            else if (k == "other") ok = ToChance(v, f.otherAddress);
            else if (k == "delay") ok = ParseDurationMs(v, f.delayMs);
            else if (k == "jitter") ok = ParseDurationMs(v, f.jitterMs);
            else if (k == "offline") ok = ToBool(v, f.offline);
            else if (k == "cmd-busy") ok = ToBool(v, f.commandBusyForever);
            else if (k == "mbx-busy") ok = ToBool(v, f.mailboxBusyForever);
            else if (k == "strict-area") ok = ToBool(v, f.strictAreaClear);
            else if (k == "relay-busy") ok = ToInt(v, 0, 1000, f.relayBusyReads);
            else if (k == "relay-stuck") ok = ToBool(v, f.relayBusyForever);
            else if (k == "relay-mismatch") ok = ToChance(v, f.relayMismatch);
            else if (k == "mcu-refuse") {
                // The field holds one character: 0 for no refusal, '*' for every item, otherwise
                // the item's letter. The assignment inside the last condition is intended; it
                // makes ok false for a text that is no single item.
                if (v == "off") f.mcuRefuse = 0;
                else if (v == "all") f.mcuRefuse = '*';
                else if ((ok = v.size() == 1 && ToolMcuModel::IsItem(v[0]))) f.mcuRefuse = v[0];
            }
            else if (k == "amp-busy") ok = ToBool(v, f.ampBusyForever);
            else if (k == "amp-refuse") ok = ToBool(v, f.ampRefuse);
            else if (k == "amp-fail-from") {
                // 0 is the stored form of "off", so counting starts at 1; amp-fail-from=1 fails
                // from the first message on. nak-from below follows the same pattern.
                if (v == "off") f.ampFailFrom = 0;
                else ok = ToInt(v, 1, 1000000, f.ampFailFrom);
            }
            else if (k == "nak-from") {
                if (v == "off") f.nakWritesFrom = 0;
                else ok = ToInt(v, 1, 1000000, f.nakWritesFrom);
            }
            else if (k == "nak") {
                // nak=all sets a flag beside the list of ranges and keeps the list; nak=off clears
                // both. Each nak=range adds to the ranges already there, so several may be given
                // on one line or over several lines.
                if (v == "all") f.nakAllWrites = true;
                else if (v == "off") { f.nakAllWrites = false; f.nakRanges.clear(); }
                else {
                    const size_t dash = v.find('-');
                    AddressRange r;
                    char d2;
                    // Both ends need their device letter, and it must be the same one;
                    // "R000100-C000200" is refused, and so is a range whose end lies before its
                    // start. A single word is written with equal ends, as in R000100-R000100.
                    ok = dash != std::string::npos && ParseAddressText(v.substr(0, dash), r.device, r.first) &&
                         ParseAddressText(v.substr(dash + 1), d2, r.last) && d2 == r.device && r.first <= r.last;
                    if (ok)
                        f.nakRanges.push_back(r);
                }
            } else if (k == "mute") {
                if (v == "off") {
                    f.muteRanges.clear();
                } else {
                    // Ranges are read as for nak= and add up in the same way, but there is no
                    // "all" here.
                    const size_t dash = v.find('-');
                    AddressRange r;
                    char d2;
                    ok = dash != std::string::npos && ParseAddressText(v.substr(0, dash), r.device, r.first) &&
                         ParseAddressText(v.substr(dash + 1), d2, r.last) && d2 == r.device && r.first <= r.last;
                    if (ok)
                        f.muteRanges.push_back(r);
                }
            } else if (k == "cmd-refuse") {
                int code;
                // Works like nak=: "all" is a separate flag, "off" clears the flag and the set,
                // and a number joins the set. Code 0 is refused, while mbx-refuse below does take
                // item 0.
                if (v == "all") f.refuseAllCommands = true;
                else if (v == "off") { f.refuseAllCommands = false; f.refuseCommands.clear(); }
                else if ((ok = ToInt(v, 1, 65535, code))) f.refuseCommands.insert(code);
            } else if (k == "mbx-refuse") {
                int item;
                if (v == "off") f.refuseItems.clear();
                else if ((ok = ToInt(v, 0, 65535, item))) f.refuseItems.insert(item);
            } else if (k == "started-hidden") {
                ok = ToInt(v, 0, 1000000, f.startedHiddenReads);
            } else if (k == "pj-count") {
                // "off" is stored as -1 because 0 is a value that may be forced. The same holds
                // for pj-number.
                if (v == "off") f.postJudgeCount = -1;
                else ok = ToInt(v, 0, 65535, f.postJudgeCount);
            } else if (k == "pj-number") {
                if (v == "off") f.postJudgeNumber = -1;
                else ok = ToInt(v, 0, 65535, f.postJudgeNumber);
            } else {
                ok = false;
            }
            if (!ok)
                return "bad fault option \"" + w[i] + "\"\n";
        }
        emu.Unit(u).SetFaults(f);
    }
    return "faults set\n";
}

// The tool's own microcontroller: its committed items (item=value sets one at once), CAL switch
// and statistics.
std::string CommandMcu(UnitEmulator &emu, const std::vector<std::string> &w)
{
    // With no items this just reports. Items are set while the line is read, so in "mcu 1 A=5
    // ZZ=1" item A is already set when the second word is refused.
    std::vector<int> units;
    std::string error;
    if (w.size() < 2)
        return "usage: mcu UNIT [ITEM=VALUE...]   (tool MCU items A..P, at most 6 characters; _ for a blank)\n";
    if (!UnitsOf(emu, w[1], units, error))
        return error;
    std::string out;
    for (int u : units) {
        EmulatedUnit &unit = emu.Unit(u);
        for (size_t i = 2; i < w.size(); ++i) {
            std::string k, v;
            if (!SplitKeyValue(w[i], k, v) || k.size() != 1)
                return "bad item \"" + w[i] + "\"\n";
            // Words are cut at blanks, so '_' is how a blank gets into a value: "A=1_2" sets "1
            // 2". An underscore itself cannot be entered.
            std::replace(v.begin(), v.end(), '_', ' ');
            // The length of the key was checked above; whether the letter and the text are
            // acceptable is left to SetMcuItem, whose false gives the same error.
            if (!unit.SetMcuItem(k[0], v))
                return "bad item \"" + w[i] + "\"\n";
        }
        out += "unit " + std::to_string(u) + " tool MCU:";
        for (char item = 'A'; item <= 'P'; ++item)
            out += std::string(" ") + item + "=\"" + unit.McuItem(item) + "\"";
        // The statistics are taken after the items were set, so they are as of the end of this
        // command.
        const ToolMcuModel::Stats st = unit.McuStats();
        out += std::string(unit.McuCalOn() ? " CAL on" : " CAL off") + "; commands " + std::to_string(st.commands) +
               ", commits " + std::to_string(st.commits) + ", refusals " + std::to_string(st.refusals) + "\n";
    }
    return out;
}

// The servo amplifier behind a unit: its alarm list (hex, newest first), the DC voltage it
// reports, and the DAC words (D008542 on older units, D008617..619 on newer ones).
std::string CommandSensor(UnitEmulator &emu, const std::vector<std::string> &w)
{
    std::vector<int> units;
    std::string error;
    int count = 0;
    // The usage limits are enforced here: a count outside -2048..2047 changes no unit and brings
    // the usage text.
    if (w.size() != 3 || !ToInt(w[2], -2048, 2047, count))
        return "usage: sensor UNIT COUNT   (tool sensor A/D count -2048..2047; the load monitor follows)\n";
    if (!UnitsOf(emu, w[1], units, error))
        return error;
    for (int u : units)
        emu.Unit(u).SetSensorCount(count);
    return "sensor count " + std::to_string(count) + "\n";
}

// The shape of the voltage wave a unit records next: the sine, or an RC discharge.
std::string CommandVoltage(UnitEmulator &emu, const std::vector<std::string> &w)
{
    std::vector<int> units;
    std::string error;
    const char *usage = "usage: voltage UNIT shape=sine|discharge [v0=V] [tau=DURATION]\n";
    if (w.size() < 3)
        return usage;
    if (!UnitsOf(emu, w[1], units, error))
        return error;
    // v0 and tau have defaults of 100 V and 1000 ms, but the shape has none and must be named. The
    // three values are passed on for a sine too.
    bool discharge = false, shapeGiven = false;
    double v0 = 100.0;
    int tau = 1000;
    for (size_t i = 2; i < w.size(); ++i) {
        std::string k, v;
        bool ok = SplitKeyValue(w[i], k, v);
        if (ok && k == "shape") {
            ok = v == "sine" || v == "discharge";
            discharge = v == "discharge";
            shapeGiven = ok;
        } else if (ok && k == "v0") {
            // Both comparisons are false for a NaN, which strtod can return for the text "nan", so
            // that is refused along with values out of range.
            ok = ToDouble(v, v0) && v0 > -30000.0 && v0 < 30000.0;
        } else if (ok && k == "tau") {
            // A bare number counts as milliseconds: tau=500 and tau=500ms are the same, and tau=2s
            // is 2000. Zero passes ParseDurationMs, so it has to be refused here.
            ok = ParseDurationMs(v, tau) && tau > 0;
        } else {
            ok = false;
        }
        if (!ok)
            return "bad voltage option \"" + w[i] + "\"\n" + usage;
    }
    // "voltage 1 v0=50" ends here with the usage text, before any unit is changed.
    if (!shapeGiven)
        return usage;
    for (int u : units)
        emu.Unit(u).SetVoltageShape(discharge, v0, tau);
    return discharge ? "voltage discharge v0 " + std::to_string(v0) + " tau " + std::to_string(tau) + " ms\n"
                     : std::string("voltage sine\n");
}

// Applies each option to the units as soon as it is read, in the order given, so options ahead of
// a bad one have already taken effect. The values end up in different places: alarms, voltage and
// I/O bits go through setters, the other options are written as memory words.
std::string CommandAmp(UnitEmulator &emu, const std::vector<std::string> &w)
{
    std::vector<int> units;
    std::string error;
    if (w.size() < 3)
        return "usage: amp UNIT [alarms=00A1,0032,...] [volt=12.34] [dac=N] [gain=N] [offset=N] [min-range=10.5]\n"
               "       [in=HEX] [out=HEX]\n";
    if (!UnitsOf(emu, w[1], units, error))
        return error;
    for (size_t i = 2; i < w.size(); ++i) {
        std::string k, v;
        if (!SplitKeyValue(w[i], k, v))
            return "bad amp option \"" + w[i] + "\"\n";
        if (k == "alarms") {
            std::vector<uint32_t> alarms;
            std::istringstream in(v);
            std::string item;
            // getline yields no item for an empty value, so "alarms=" hands over an empty list. An
            // empty entry between two commas is refused. "00A1,0032" gives 161 and 50, in the
            // order typed.
            while (std::getline(in, item, ',')) {
                char *end = nullptr;
                const unsigned long a = std::strtoul(item.c_str(), &end, 16);
                // The size is tested before the push, so a seventh number is refused even if it is
                // valid.
                if (item.empty() || *end != '\0' || a > 0xFFFF || alarms.size() >= 6)
                    return "bad alarm list \"" + v + "\" (up to six hex numbers)\n";
                alarms.push_back(static_cast<uint32_t>(a));
            }
            for (int u : units)
                emu.Unit(u).SetAmpAlarms(alarms);
        } else if (k == "volt") {
            double volt;
            if (!ToDouble(v, volt) || volt < -1000.0 || volt > 1000.0)
                return "bad voltage \"" + v + "\"\n";
            // The voltage is passed in hundredths. The cast cuts toward zero, so half a unit is
            // added away from zero first to round: 12.34 becomes 1234 and -1.5 becomes -150.
            for (int u : units)
                emu.Unit(u).SetAmpVoltage(static_cast<int>(volt * 100.0 + (volt >= 0 ? 0.5 : -0.5)));
        } else if (k == "min-range") {
            double range;
            if (!ToDouble(v, range) || range < 0.0 || range > 500.0)
                return "bad minimum range \"" + v + "\" (0 to 500)\n";
            // The range is stored as a 32-bit number with 16 fraction bits, high word first. 10.5
            // * 65536 is 688128, which gives the words 10 and 32768. The limit of 500 above keeps
            // the product well inside 32 bits.
            for (int u : units)
                emu.Unit(u).WriteWords(addr::kMinimumRange.device, addr::kMinimumRange.number,
                                       {static_cast<uint16_t>(uint32_t(int32_t(range * 65536.0)) >> 16),
                                        static_cast<uint16_t>(int32_t(range * 65536.0) & 0xFFFF)});
        } else if (k == "dac" || k == "gain" || k == "offset") {
            int n;
            if (!ToInt(v, INT32_MIN, INT32_MAX, n))
                return "bad " + k + " \"" + v + "\"\n";
            for (int u : units) {
                EmulatedUnit &unit = emu.Unit(u);
                // The type word is read for each unit, because units may run different profiles
                // and the DAC word then sits at another address with another width.
                const int type = static_cast<int16_t>(unit.ReadWord(addr::kTypeWord.device, addr::kTypeWord.number));
                // Only the last four decimal digits count. A type word of 10144 leaves 144:
                // hundreds part 1 and last two digits 44, so it is older; 10145 is not.
                const bool older = (type % 10000) / 100 == 1 && type % 100 < 45;
                // Only an older unit's DAC value has 32 bits; the other words have 16.
                if (!(k == "dac" && older) && (n < -32768 || n > 65535))
                    return "bad " + k + " \"" + v + "\" for unit " + std::to_string(u) + " (16 bits)\n";
                if (k == "dac" && older) {
                    // High word first: dac=65536 writes the words 1 and 0. A negative n goes
                    // through uint32_t, so its two's complement bits are split the same way.
                    unit.WriteWords(addr::kDacValueOlder.device, addr::kDacValueOlder.number,
                                    {static_cast<uint16_t>(uint32_t(n) >> 16), static_cast<uint16_t>(n)});
                } else {
                    // gain and offset lie next to each other, the offset one word after the gain,
                    // and share these addresses on older and newer units.
                    const UnitWord at = k == "dac" ? addr::kDacValueNewer
                                      : k == "gain" ? addr::kDacGainOffset : addr::kDacGainOffset.Plus(1);
                    unit.WriteWords(at.device, at.number, {static_cast<uint16_t>(n)});
                }
            }
        } else if (k == "in" || k == "out") {
            // The amplifier's own I/O bits (shown while no I/O operation forces them).
            uint32_t bits = 0;
            // Putting "0x" in front makes ToUnsigned read bare digits as hexadecimal: in=10 is 16.
            // Values above 0xFFFF are refused, so the cast below keeps every bit.
            if (!ToUnsigned("0x" + v, 0xFFFF, bits))
                return "bad amp " + k + " \"" + v + "\" (hexadecimal, 16 bits)\n";
            const uint16_t word = static_cast<uint16_t>(bits);
            for (int u : units)
                emu.Unit(u).SetAmpOwnIo(k == "in" ? &word : nullptr, k == "out" ? &word : nullptr);
        } else {
            return "bad amp option \"" + w[i] + "\"\n";
        }
    }
    return "amplifier set\n";
}

// What the monitors show beside the motor, the motor's position, and the switch SW1.
std::string CommandMonitor(UnitEmulator &emu, const std::vector<std::string> &w)
{
    std::vector<int> units;
    std::string error;
    if (w.size() < 3)
        return "usage: monitor UNIT [position=PULSES] [current=A] [temperature=C] [thermal=%] [origin=PULSES]\n"
               "       [sensor=N] [status=W,W,W,W] [offset=PULSES] [alarm=CODE]\n";
    if (!UnitsOf(emu, w[1], units, error))
        return error;
    // Each round handles one option and applies it to the units before the next is read. Three
    // ways lead out: position and alarm act directly and continue, the other known keys prepare an
    // edit for the end of the round, and anything else returns the error.
    for (size_t i = 2; i < w.size(); ++i) {
        std::string k, v;
        bool ok = SplitKeyValue(w[i], k, v);
        double d = 0.0;
        int n = 0;
        // The motor position has its own setter and is no part of MonitorValues. The limit lies
        // below 2^31, about 2.147e9, and since a comparison with NaN is false it refuses that too.
        if (ok && k == "position" && (ok = ToDouble(v, d) && std::fabs(d) < 2.0e9)) {
            for (int u : units)
                emu.Unit(u).SetMotorPosition(d);
            continue;
        }
        // Holds the change until the option has proved valid, then runs for each unit through
        // EditMonitor, so fields that were not named keep their values. The lambdas capture by
        // value because d and n belong to this round of the loop.
        std::function<void(EmulatedUnit::MonitorValues &)> edit;
        if (!ok) {
        } else if (k == "current" && (ok = ToDouble(v, d))) {
            edit = [d](EmulatedUnit::MonitorValues &m) { m.current = d; };
        } else if (k == "temperature" && (ok = ToDouble(v, d))) {
            edit = [d](EmulatedUnit::MonitorValues &m) { m.temperature = d; };
        } else if (k == "thermal" && (ok = ToDouble(v, d))) {
            edit = [d](EmulatedUnit::MonitorValues &m) { m.thermal = d; };
        } else if (k == "origin" && (ok = ToInt(v, INT32_MIN, INT32_MAX, n))) {
            edit = [n](EmulatedUnit::MonitorValues &m) { m.originDistance = n; };
        } else if (k == "sensor" && (ok = ToInt(v, 0, 65535, n))) {
            edit = [n](EmulatedUnit::MonitorValues &m) { m.sensorState = static_cast<uint16_t>(n); };
        } else if (k == "offset" && (ok = ToInt(v, INT32_MIN, INT32_MAX, n))) {
            edit = [n](EmulatedUnit::MonitorValues &m) { m.positionOffset = n; };
        } else if (k == "alarm" && (ok = ToInt(v, 0, 65535, n))) {
            // The driver alarm word C000339, apart from error 16's sub code.
            for (int u : units)
                emu.Unit(u).WriteWords('C', 339, {static_cast<uint16_t>(n)});
            continue;
        } else if (k == "status") {
            std::istringstream in(v);
            std::string item;
            uint16_t status[4] = {};
            int count = 0;
            while (ok && std::getline(in, item, ',')) {
                // count < 4 is tested first, so a fifth number ends the loop with ok false and
                // cannot be stored past the array.
                ok = count < 4 && ToInt(item, 0, 65535, n);
                if (ok)
                    status[count++] = static_cast<uint16_t>(n);
            }
            // Fewer than four numbers are refused as well. edit is assigned in either case, but
            // the check of ok returns before it can be used.
            ok = ok && count == 4;
            edit = [status](EmulatedUnit::MonitorValues &m) { std::copy(status, status + 4, m.status); };
        } else {
            ok = false;
        }
        if (!ok)
            return "bad monitor option \"" + w[i] + "\"\n";
        for (int u : units)
            emu.Unit(u).EditMonitor(edit);
    }
    return "monitor set\n";
}

// Sets how later runs end. The options are read again for each unit because the default for the
// run length is that unit's own; their validity does not depend on the unit, so a bad one stops
// the command before the first change.
std::string CommandRun(UnitEmulator &emu, const std::vector<std::string> &w)
{
    std::vector<int> units;
    std::string error;
    if (w.size() < 3)
        return "usage: run UNIT [ms=N] [ng=0|1] [alarm=E] [stop=0|1]\n";
    if (!UnitsOf(emu, w[1], units, error))
        return error;
    for (int u : units) {
        const UnitBehaviour b = emu.Unit(u).Behaviour();
        // 0 marks ms as not given, which works as its range starts at 1, while stop needs -1
        // because 0 is a choice. ng and alarm have no such mark: "run 1 ms=500" also sets both
        // back to 0.
        int ms = 0, ng = 0, alarm = 0, stop = -1;
        for (size_t i = 2; i < w.size(); ++i) {
            std::string k, v;
            bool ok = SplitKeyValue(w[i], k, v);
            if (ok && k == "ms")
                ok = ToInt(v, 1, 3600000, ms);
            else if (ok && k == "ng")
                ok = ToInt(v, 0, 1, ng);
            else if (ok && k == "alarm")
                ok = ToInt(v, 0, 65535, alarm);
            else if (ok && k == "stop")
                ok = ToInt(v, 0, 1, stop);
            else
                ok = false;
            if (!ok)
                return "bad run option \"" + w[i] + "\"\n";
        }
        // An omitted ms passes the unit's current runMs back unchanged.
        emu.Unit(u).SetRunOutcome(ms ? ms : b.runMs, ng != 0, alarm);
        if (stop >= 0)
            emu.Unit(u).SetUnitStopRequest(stop != 0);
    }
    return "run set\n";
}

// Takes exactly one option, and its name is part of the check: the four characters "sw1=" are cut
// off and the rest must be a signed 16-bit number. Anything else brings the usage text.
std::string CommandSwitch(UnitEmulator &emu, const std::vector<std::string> &w)
{
    std::vector<int> units;
    std::string error;
    int sw1 = 0;
    if (w.size() != 3 || w[2].rfind("sw1=", 0) != 0 || !ToInt(w[2].substr(4), -32768, 32767, sw1))
        return "usage: switch UNIT sw1=N   (the rotary switch SW1 at C000018)\n";
    if (!UnitsOf(emu, w[1], units, error))
        return error;
    for (int u : units)
        emu.Unit(u).SetSwitch(static_cast<int16_t>(sw1));
    return "SW1 " + std::to_string(sw1) + "\n";
}

// Starts or stops pressing on a timer. The period and the options are checked before the loop over
// the units, so a bad line leaves a running timer as it was.
std::string CommandAuto(UnitEmulator &emu, const std::vector<std::string> &w)
{
    std::vector<int> units;
    std::string error;
    if (w.size() < 3)
        return "usage: auto UNIT PERIOD|off [jitter=MS] [ok=W] [ng=W] [alarm=W] [pj=N]\n";
    if (!UnitsOf(emu, w[1], units, error))
        return error;
    // "off" is handled before the options are read, so words after it are ignored.
    if (w[2] == "off") {
        for (int u : units)
            emu.Unit(u).StopAutoPress();
        return "automatic pressing off\n";
    }
    int period = 0, jitter = 0, pj = 0;
    JudgeMix mix;
    // A period may be written 300, 300ms or 2s. Zero passes ParseDurationMs and is refused here,
    // since a timer needs a positive period.
    if (!ParseDurationMs(w[2], period) || period <= 0)
        return "bad period \"" + w[2] + "\"\n";
    for (size_t i = 3; i < w.size(); ++i) {
        std::string k, v;
        bool ok = SplitKeyValue(w[i], k, v);
        // jitter and pj stay 0 when not given, while omitted weights keep what JudgeMix starts
        // with. Giving ok=, ng= or alarm= changes that one weight only.
        if (ok && k == "jitter") ok = ParseDurationMs(v, jitter);
        else if (ok && k == "ok") ok = ToInt(v, 0, 1000000, mix.ok);
        else if (ok && k == "ng") ok = ToInt(v, 0, 1000000, mix.ng);
        else if (ok && k == "alarm") ok = ToInt(v, 0, 1000000, mix.alarm);
        else if (ok && k == "pj") ok = ToInt(v, 0, 255, pj);
        else ok = false;
        if (!ok)
            return "bad auto option \"" + w[i] + "\"\n";
    }
    for (int u : units)
        emu.Unit(u).AutoPress(period, jitter, mix, pj);
    return "automatic pressing every " + std::to_string(period) + " ms\n";
}

// serial UNIT [in=02,41,0A] [out=...] [traffic=count|frames|off]
std::string CommandSerial(UnitEmulator &emu, const std::vector<std::string> &w)
{
    std::vector<int> units;
    std::string error;
    if (w.size() < 3)
        return "usage: serial UNIT [in=HH,HH..] [out=HH,HH..] [traffic=count|frames|off]\n";
    if (!UnitsOf(emu, w[1], units, error))
        return error;
    // Index 0 collects the bytes of in= and index 1 those of out=; the same index names the ring
    // in the loop at the end. A repeated in= adds to the bytes already collected.
    std::vector<uint8_t> bytes[2];
    // Records that traffic= was given. Without it mode still holds a value, and applying that
    // would change a unit's setting when only bytes were sent.
    bool traffic = false;
    EmulatedUnit::SerialTraffic mode = EmulatedUnit::SerialTraffic::Counting;
    for (size_t i = 2; i < w.size(); ++i) {
        std::string k, v;
        bool ok = SplitKeyValue(w[i], k, v);
        if (ok && (k == "in" || k == "out")) {
            std::vector<uint8_t> &out = bytes[k == "in" ? 0 : 1];
            size_t at = 0;
            // The loop allows at == v.size(), so that the empty item after a trailing comma is
            // still looked at and refused: "02," fails, and so does an empty "in=". "02,41,0A"
            // gives the bytes 2, 65 and 10.
            while (ok && at <= v.size()) {
                const size_t comma = v.find(',', at);
                const std::string item = v.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
                uint32_t b = 0;
                ok = !item.empty() && ToUnsigned("0x" + item, 0xFF, b);
                out.push_back(static_cast<uint8_t>(b));
                if (comma == std::string::npos)
                    break;
                at = comma + 1;
            }
        } else if (ok && k == "traffic") {
            traffic = true;
            if (v == "count") mode = EmulatedUnit::SerialTraffic::Counting;
            else if (v == "frames") mode = EmulatedUnit::SerialTraffic::Frames;
            else if (v == "off") mode = EmulatedUnit::SerialTraffic::Off;
            else ok = false;
        } else {
            ok = false;
        }
        if (!ok)
            return "bad serial option \"" + w[i] + "\"\n";
    }
    for (int u : units) {
        if (traffic)
            emu.Unit(u).SetSerialTraffic(mode);
        // An empty list is skipped, so a ring for which no bytes were given gets no call.
        for (int ring = 0; ring < 2; ++ring)
            if (!bytes[ring].empty())
                emu.Unit(u).AppendSerial(ring, bytes[ring]);
    }
    return "serial done\n";
}

// io UNIT [in=HEX] [out=HEX]: the unit's own 32-bit input and output words.
std::string CommandIo(UnitEmulator &emu, const std::vector<std::string> &w)
{
    std::vector<int> units;
    std::string error;
    if (w.size() < 3)
        return "usage: io UNIT [in=HEX] [out=HEX]\n";
    if (!UnitsOf(emu, w[1], units, error))
        return error;
    // Remembers which sides were named. The values cannot tell, as 0 is a valid word.
    bool has[2] = {false, false};
    uint32_t value[2] = {0, 0};
    for (size_t i = 2; i < w.size(); ++i) {
        std::string k, v;
        bool ok = SplitKeyValue(w[i], k, v) && (k == "in" || k == "out");
        const int side = k == "in" ? 0 : 1;
        // Bare digits are read as hexadecimal, with the full 32 bits allowed: in=10 is 16.
        if (ok)
            ok = ToUnsigned("0x" + v, 0xFFFFFFFFull, value[side]);
        if (!ok)
            return "bad io option \"" + w[i] + "\"\n";
        has[side] = true;
    }
    for (int u : units) {
        // The inputs are two words from C118 on, high half first: 0x00010002 writes 1 and then 2.
        // The outputs go through a setter as one 32-bit value.
        if (has[0])
            emu.Unit(u).WriteWords('C', 118, {static_cast<uint16_t>(value[0] >> 16), static_cast<uint16_t>(value[0])});
        if (has[1])
            emu.Unit(u).SetOwnOutputs(value[1]);
    }
    return "io done\n";
}

// The fieldbus monitor areas' words, as the line controller would set them.
std::string CommandFieldbus(UnitEmulator &emu, const std::vector<std::string> &w)
{
    std::vector<int> units;
    std::string error;
    if (w.size() < 4 || (w[2] != "in" && w[2] != "out"))
        return "usage: fieldbus UNIT in|out WORD=VALUE...   (WORD 0..31)\n";
    if (!UnitsOf(emu, w[1], units, error))
        return error;
    // Area 0 is "in" and area 1 is "out"; one command writes to one of them.
    const int area = w[2] == "in" ? 0 : 1;
    std::vector<std::pair<int, uint16_t>> words;
    for (size_t i = 3; i < w.size(); ++i) {
        std::string k, v;
        int word = 0, value = 0;
        // Both halves of WORD=VALUE must be numbers. The value may be signed or unsigned, so 5=-1
        // and 5=65535 store the same word.
        if (!SplitKeyValue(w[i], k, v) || !ToInt(k, 0, 31, word) || !ToInt(v, -32768, 65535, value))
            return "bad fieldbus word \"" + w[i] + "\"\n";
        words.emplace_back(word, static_cast<uint16_t>(value));
    }
    // The pairs are applied in the order typed, so for a word named twice the last value stays.
    for (int u : units)
        for (const auto &[word, value] : words)
            emu.Unit(u).SetFieldbusWord(area, word, value);
    return "fieldbus set\n";
}

// unit UNIT [wp=TEXT] [serial=TEXT] [prog=N]: what the unit's pressings carry from now on
// (a press that names its own serial= or wp= keeps them); an empty TEXT returns to the
// default ("POS<n>", "SN<index>").
std::string CommandUnit(UnitEmulator &emu, const std::vector<std::string> &w)
{
    std::vector<int> units;
    std::string error;
    if (w.size() < 3)
        return "usage: unit UNIT [wp=TEXT] [serial=TEXT] [prog=N]\n";
    if (!UnitsOf(emu, w[1], units, error))
        return error;
    // An optional can tell "not given" from "given empty", and the two differ here: without wp=
    // the unit keeps its work position, while "wp=" sets an empty one.
    std::optional<std::string> wp, serial;
    // 0 means that no program was given, which works because valid ones start at 1.
    int program = 0;
    for (size_t i = 2; i < w.size(); ++i) {
        std::string k, v;
        bool ok = SplitKeyValue(w[i], k, v);
        // The unit's text fields hold 8 and 16 characters.
        if (ok && k == "wp") { ok = v.size() <= 8; wp = v; }
        else if (ok && k == "serial") { ok = v.size() <= 16; serial = v; }
        else if (ok && k == "prog") ok = ToInt(v, 1, 31, program);
        else ok = false;
        if (!ok)
            return "bad unit option \"" + w[i] + "\"\n";
    }
    for (int u : units) {
        EmulatedUnit &unit = emu.Unit(u);
        // SetStandingWork takes both texts at once, so the current pair is read first and the one
        // that was not named is passed back unchanged.
        const EmulatedUnit::StandingWork now = unit.StandingWorkNow();
        unit.SetStandingWork(wp ? *wp : now.workPos, serial ? *serial : now.serialNo);
        if (program)
            unit.SetProgram(program);
    }
    return "unit done\n";
}

// Returned for the "help" command and appended to ConsoleUsage. It repeats the options of the
// handlers by hand, so a new key has to be added here as well as in the handler's own usage text.
std::string Help()
{
    return "commands:\n"
           "  press UNIT [count=N] [prog=N] [judge=OK|NG|ALARM|STOP] [flags=N] [pj=N] [samples=N] [load=KN] [stroke=MM]\n"
           "        [serial=TEXT] [model=TEXT] [wp=TEXT] [code=HEX] [enable=HEX] [box=LL,LU,SL,SU]\n"
           "  alarm UNIT CODE [sub=N] [step=N]      (CODE 0 clears)\n"
           "  state UNIT initial|running|standby|origin|battery\n"
           "  dump UNIT ADDRESS [COUNT]             e.g. dump 5 R047210 6\n"
           "  write UNIT ADDRESS VALUE...           runs the unit's write hooks\n"
           "  fault UNIT key=value... | clear       e.g. fault 5 drop=0.05\n"
           "  seed UNIT pattern                     a backup image pattern in the unit's setting words\n"
           "  auto UNIT PERIOD|off [jitter=MS] [ok=W] [ng=W] [alarm=W] [pj=N]\n"
           "  amp UNIT [alarms=00A1,0032] [volt=12.34] [dac=N] [gain=N] [offset=N] [min-range=X]\n"
           "        [in=HEX] [out=HEX]               in/out: the amplifier's own I/O bits\n"
           "  fieldbus UNIT in|out WORD=VALUE...    fieldbus monitor area words 0..31\n"
           "  sensor UNIT COUNT                     tool sensor A/D count; the load monitor follows\n"
           "  mcu UNIT [ITEM=VALUE...]              the tool MCU's items A..P (set at once), CAL, statistics\n"
           "  voltage UNIT shape=sine|discharge [v0=V] [tau=DURATION]   the next recorded voltage wave\n"
           "  monitor UNIT [position=P] [current=A] [temperature=C] [thermal=%] [origin=P] [sensor=N]\n"
           "        [status=W,W,W,W] [offset=P] [alarm=N]  what the motor monitors show; position moves the\n"
           "                                        motor, offset is C000340, alarm the driver alarm C000339\n"
           "  run UNIT [ms=N] [ng=0|1] [alarm=E] [stop=0|1]\n"
           "                                        how its remote-started runs go: length, ending NG\n"
           "                                        (D000008 bit 6) or in alarm E (bit 3); stop: D000009 bit 0\n"
           "  switch UNIT sw1=N                     the rotary switch SW1\n"
           "  serial UNIT [in=02,41,0A] [out=...] [traffic=count|frames|off]\n"
           "                                        bytes into the serial monitor's rings; its own traffic\n"
           "  io UNIT [in=HEX] [out=HEX]            the unit's own remote input and output words\n"
           "  unit UNIT [wp=TEXT] [serial=TEXT] [prog=N]\n"
           "                                        what its pressings carry from now on (press: unless given)\n"
           "  stats [UNIT]   sockets   help   quit\n"
           "UNIT is a number, a list such as 1-4,7, or all.\n";
}

}  // namespace

// Reads a whole number with an optional "ms" or "s"; a bare number is milliseconds. "300ms" gives
// 300 and "2s" gives 2000, while "1.5s" is refused because ToInt takes no fraction. ms is written
// only on success. Zero is accepted, so callers that need a positive time test for it.
bool ParseDurationMs(const std::string &text, int &ms)
{
    std::string t = text;
    int factor = 1;
    // "ms" has to be tried before "s", since "300ms" also ends in 's' and would otherwise leave
    // "300m". The length tests demand at least one character in front of the unit.
    if (t.size() > 2 && t.compare(t.size() - 2, 2, "ms") == 0) {
        t.resize(t.size() - 2);
    } else if (t.size() > 1 && t.back() == 's') {
        t.pop_back();
        factor = 1000;
    }
    int v;
    // The limit is one day in either unit, 86400000 ms or 86400 s, so the product below cannot
    // overflow an int.
    if (!ToInt(t, 0, 86400000 / factor, v))
        return false;
    ms = v * factor;
    return true;
}

// Accepts C, D or R in either case followed by one to six decimal digits, so "r5" and "R000005"
// mean the same word. It checks the form only, not whether a unit has such a word. The outputs are
// written on success alone.
bool ParseAddressText(const std::string &text, char &device, uint32_t &address)
{
    if (text.size() < 2 || text.size() > 7)
        return false;
    const char d = static_cast<char>(::toupper(static_cast<unsigned char>(text[0])));
    if (d != 'C' && d != 'D' && d != 'R')
        return false;
    uint32_t v = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        // Six digits give at most 999999, so this cannot overflow. Leading zeros are plain decimal
        // here, unlike in ToInt.
        v = v * 10 + uint32_t(text[i] - '0');
    }
    device = d;
    address = v;
    return true;
}

bool LoadExpChannelFile(const std::string &path, ConsoleOptions &out)
{
    // Through the safe opener: a FIFO or a huge file named on the command line is refused.
    QByteArray bytes;
    // On failure out keeps its channels and its file name. Success means that the file could be
    // read; what ParseExpChannels made of its lines is not tested.
    if (!ReadFileBytes(QString::fromStdString(path), &bytes, kTextFileLimit))
        return false;
    out.config.expChannels = ParseExpChannels(bytes.toStdString());
    out.waveSelectFile = path;
    return true;
}

// The flags here are typed by hand and must follow ParseConsoleArgs; the console commands come
// from Help.
std::string ConsoleUsage()
{
    return "usage: varomek-unitemu [--net 127.0.55] [--units 1-32] [--profile v101|v102|v102-old]\n"
           "         [--unit-profile 3=v101 ...] [--ports 5004-5007] [--auto 300ms] [--jitter 50ms]\n"
           "         [--seed N] [--wave-select FILE] [--broadcast-all-ports] [--command-delay 100ms]\n"
           "         [--mailbox-delay 0ms] [--wave-every K] [--strict-net] [--items-need-access]\n"
           "         [--step-ms 20] [--loops 2]  (a run of a stored program: time per step, jumps per jump step)\n"
           "         [--log N] [--exit-on-eof]\n"
           "         [--drop P]  (every unit loses requests with probability P) [--voltage-samples N]\n"
           "Units answer at 127.<b>.<c>.<unit> on every port; writes to all units arrive at\n"
           "127.<b>.255.255. Only networks inside 127.0.0.0/8 are accepted.\n" +
           Help();
}

// Reads the flags from left to right into out; args must not hold the program name, as any word
// that is no flag is an error. False comes with a reason in error, and the flags before the bad
// one are already stored in out. --help just sets a mark and the reading goes on.
bool ParseConsoleArgs(const std::vector<std::string> &args, ConsoleOptions &out, std::string &error)
{
    EmulatorConfig &cfg = out.config;
    // Replaces the default of EmulatorConfig, unit 1 alone, by units 1 to 32. --units then narrows
    // this.
    cfg.units.clear();
    for (int u = 1; u <= 32; ++u)
        cfg.units.push_back(u);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        // Takes the next argument as the flag's value and moves i past it, so the loop does not
        // read it as a flag. It must be called once per flag. The next word is taken as it is:
        // "--net --log" makes "--log" the network, which NetRefusal then judges.
        auto value = [&](std::string &v) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            out.help = true;
        } else if (a == "--net") {
            if (!value(v)) return false;
            cfg.net = v;
            // The network is judged right away, so the user gets the reason as the error of this
            // flag.
            const std::string why = NetRefusal(v);
            if (!why.empty()) { error = why; return false; }
        } else if (a == "--units") {
            if (!value(v)) return false;
            if (!ParseNumberList(v, 1, 32, cfg.units)) { error = "bad --units \"" + v + "\" (1..32)"; return false; }
        } else if (a == "--profile") {
            if (!value(v)) return false;
            if (!ParseProfile(v, cfg.profile)) { error = "unknown profile \"" + v + "\""; return false; }
        } else if (a == "--unit-profile") {
            if (!value(v)) return false;
            const size_t eq = v.find('=');
            std::vector<int> us;
            Profile p;
            // The part before '=' is a unit list and the part after it a profile name, so
            // "3-4=v101" covers two units. For a unit named in several flags the last one holds.
            if (eq == std::string::npos || !ParseNumberList(v.substr(0, eq), 1, 32, us) || !ParseProfile(v.substr(eq + 1), p)) {
                error = "bad --unit-profile \"" + v + "\" (e.g. 3-4=v101)";
                return false;
            }
            for (int u : us)
                cfg.unitProfiles[u] = p;
        } else if (a == "--ports") {
            if (!value(v)) return false;
            std::vector<int> ps;
            // The list checks each number against 1..65535, so the copy into 16-bit ports loses
            // nothing. More than four ports are refused.
            if (!ParseNumberList(v, 1, 65535, ps) || ps.size() > 4) { error = "bad --ports \"" + v + "\" (one to four ports)"; return false; }
            cfg.ports.assign(ps.begin(), ps.end());
        } else if (a == "--auto") {
            if (!value(v)) return false;
            if (!ParseDurationMs(v, out.autoPeriodMs)) { error = "bad --auto \"" + v + "\""; return false; }
        } else if (a == "--jitter") {
            if (!value(v)) return false;
            if (!ParseDurationMs(v, out.autoJitterMs)) { error = "bad --jitter \"" + v + "\""; return false; }
        } else if (a == "--seed") {
            if (!value(v)) return false;
            int s;
            if (!ToInt(v, 0, 0x7FFFFFFF, s)) { error = "bad --seed \"" + v + "\""; return false; }
            cfg.seed = static_cast<uint32_t>(s);
        } else if (a == "--wave-select") {
            if (!value(v)) return false;
            if (!LoadExpChannelFile(v, out)) { error = "cannot read " + v; return false; }
        } else if (a == "--broadcast-all-ports") {
            cfg.broadcastOnAllPorts = true;
        } else if (a == "--command-delay") {
            if (!value(v)) return false;
            if (!ParseDurationMs(v, cfg.behaviour.commandDelayMs)) { error = "bad --command-delay"; return false; }
        } else if (a == "--mailbox-delay") {
            if (!value(v)) return false;
            if (!ParseDurationMs(v, cfg.behaviour.mailboxDelayMs)) { error = "bad --mailbox-delay"; return false; }
        } else if (a == "--wave-every") {
            if (!value(v)) return false;
            if (!ToInt(v, 1, 1000, cfg.behaviour.waveEvery)) { error = "bad --wave-every"; return false; }
        } else if (a == "--step-ms") {
            if (!value(v)) return false;
            // ParseDurationMs accepts 0, so the lower limit of 1 ms needs its own test.
            if (!ParseDurationMs(v, cfg.behaviour.stepMs) || cfg.behaviour.stepMs < 1) { error = "bad --step-ms"; return false; }
        } else if (a == "--loops") {
            if (!value(v)) return false;
            if (!ToInt(v, 0, 1000, cfg.behaviour.loops)) { error = "bad --loops"; return false; }
        } else if (a == "--strict-net") {
            cfg.behaviour.strictNet = true;
        } else if (a == "--items-need-access") {
            cfg.behaviour.maintenanceItemsNeedAccess = true;
        } else if (a == "--log") {
            if (!value(v)) return false;
            int n;
            if (!ToInt(v, 0, 1000000, n)) { error = "bad --log"; return false; }
            cfg.frameLogCapacity = size_t(n);
        } else if (a == "--drop") {
            if (!value(v)) return false;
            // ToChance also understands "off" and "next3", so those forms work here besides a
            // probability.
            if (!ToChance(v, out.dropRequest)) { error = "bad --drop \"" + v + "\" (a probability, e.g. 0.05)"; return false; }
        } else if (a == "--voltage-samples") {
            if (!value(v)) return false;
            // The upper limit comes from the constant, but the message spells out its number and
            // has to be changed along with it.
            if (!ToInt(v, 1, addr::kVoltageWaveMaxSamples, cfg.behaviour.voltageWaveSamples)) {
                error = "bad --voltage-samples \"" + v + "\" (1..4000)";
                return false;
            }
        } else if (a == "--exit-on-eof") {
            out.exitOnEof = true;
        } else {
            error = "unknown flag \"" + a + "\"";
            return false;
        }
    }
    return true;
}

// Unit 0 stands for the totals of the emulator, which is free to mean that since unit numbers
// start at 1. Any other number must belong to a unit that exists; the caller checks this with
// UnitsOf.
std::string FormatStats(UnitEmulator &emu, int unit)
{
    const UnitStats s = unit ? emu.Unit(unit).Stats() : emu.TotalStats();
    char buf[3000];
    // The losses are counted in four slots each and are shown as one sum.
    uint64_t lostN = 0, lostW = 0;
    for (int i = 0; i < 4; ++i) {
        lostN += s.lostNumerical[i];
        lostW += s.lostWaves[i];
    }
    // The arguments must follow the format in number and order, as nothing pairs them by name. The
    // casts make each one match %llu, since uint64_t may be another type on some platforms.
    // "ignored" also counts wrongNet, which has no figure in the brackets, so those may add up to
    // less: 5 ignored with 2 bad, 1 other station and 1 bad address means 1 wrongNet. "dropped" on
    // the same line includes the requests ignored while offline.
    std::snprintf(buf, sizeof buf,
                  "%s: pressings %llu (waves %llu, NG/alarm waves %llu)\n"
                  "  frames in: reads %llu, writes %llu, to all units %llu, ignored %llu "
                  "(bad %llu, other station %llu, bad address %llu), dropped %llu, bytes %llu\n"
                  "  frames out: answers %llu, ACK %llu (again for retries %llu), NAK %llu, dropped %llu, late %llu, doubled %llu, bytes %llu\n"
                  "  pointer acks %llu, lost to overrun: numerical %llu, waves %llu\n"
                  "  commands %llu (done %llu, refused %llu), mailbox %llu (done %llu, refused %llu)\n"
                  "  post-judge requests %llu (answered %llu, timed out %llu), resets %llu, clock sets %llu, alarms %llu\n"
                  "  remote starts %llu, stops %llu, origin returns %llu, voltage waves %llu\n"
                  "  program runs %llu (steps %llu)\n"
                  "  tool relay requests %llu (replies %llu), amplifier messages %llu (alarm reads %llu, clears %llu, "
                  "voltage %llu, other %llu; refused %llu)\n"
                  "  calibration commits %llu, DAC take-overs %llu, serial test starts %llu, stops %llu\n"
                  "  tool take-overs %llu (command 12 after them %llu), tool type changes %llu, proofread switches %llu\n"
                  "  motor operations %llu, ZERO commands %llu, pulse resets %llu, multi-unit requests %llu, "
                  "origin stops %llu\n"
                  "  fieldbus settings taken %llu, fieldbus queries %llu, serial channels taken %llu\n"
                  "  motor commands: servo off %llu, positioning %llu, speed %llu, ignored %llu\n",
                  unit ? ("unit " + std::to_string(unit)).c_str() : "all units",
                  (unsigned long long)s.pressings, (unsigned long long)s.waves, (unsigned long long)s.ngWaves,
                  (unsigned long long)s.readsIn, (unsigned long long)s.writesIn, (unsigned long long)s.broadcastsIn,
                  (unsigned long long)(s.badFrames + s.wrongStation + s.wrongNet + s.badReadAddress),
                  (unsigned long long)s.badFrames, (unsigned long long)s.wrongStation,
                  (unsigned long long)s.badReadAddress, (unsigned long long)(s.droppedRequests + s.offlineIgnored),
                  (unsigned long long)s.bytesIn, (unsigned long long)s.readAnswers, (unsigned long long)s.acks,
                  (unsigned long long)s.retriedWrites,
                  (unsigned long long)s.naks, (unsigned long long)s.droppedAnswers, (unsigned long long)s.lateAnswers,
                  (unsigned long long)s.duplicateAnswers, (unsigned long long)s.bytesOut,
                  (unsigned long long)s.pointerAcks, (unsigned long long)lostN, (unsigned long long)lostW,
                  (unsigned long long)s.commands, (unsigned long long)s.commandsDone,
                  (unsigned long long)s.commandsRefused, (unsigned long long)s.mailboxRequests,
                  (unsigned long long)s.mailboxDone, (unsigned long long)s.mailboxRefused,
                  (unsigned long long)s.postJudgeRequests, (unsigned long long)s.postJudgeAnswers,
                  (unsigned long long)s.postJudgeTimeouts, (unsigned long long)s.resets,
                  (unsigned long long)s.clockSets, (unsigned long long)s.alarms,
                  (unsigned long long)s.remoteStarts, (unsigned long long)s.remoteStops,
                  (unsigned long long)s.originReturns, (unsigned long long)s.voltageWaves,
                  (unsigned long long)s.programRuns, (unsigned long long)s.programSteps,
                  (unsigned long long)s.relayRequests, (unsigned long long)s.relayReplies,
                  (unsigned long long)s.ampMessages, (unsigned long long)s.ampAlarmReads,
                  (unsigned long long)s.ampAlarmClears, (unsigned long long)s.ampVoltageReads,
                  (unsigned long long)s.ampOtherMessages, (unsigned long long)s.ampRefused,
                  (unsigned long long)s.channelCommits, (unsigned long long)s.torqueTakeOvers,
                  (unsigned long long)s.serialTestStarts, (unsigned long long)s.serialTestStops,
                  (unsigned long long)s.toolTakeOvers, (unsigned long long)s.toolFollowUps,
                  (unsigned long long)s.toolTypeChanges, (unsigned long long)s.proofreadSwitches,
                  (unsigned long long)s.motorOperations, (unsigned long long)s.zeroCommands,
                  (unsigned long long)s.pulseResets, (unsigned long long)s.multiUnitRequests,
                  (unsigned long long)s.originStops, (unsigned long long)s.fieldbusApplies,
                  (unsigned long long)s.fieldbusQueries, (unsigned long long)s.portCommits,
                  (unsigned long long)s.motorServoOffs, (unsigned long long)s.motorPositionings,
                  (unsigned long long)s.motorSpeeds, (unsigned long long)s.motorIgnored);
    return buf;
}

// Runs one line and returns the reply, which is empty for a blank line or one that starts with
// '#'. quit is only ever set to true, so the caller must start it at false. Command words are
// matched exactly, in lower case.
std::string ExecuteConsoleLine(UnitEmulator &emu, const std::string &line, bool &quit)
{
    const auto w = Split(line);
    // The order matters: w[0] exists only when the list is not empty.
    if (w.empty() || w[0][0] == '#')
        return {};
    const std::string &cmd = w[0];
    if (cmd == "quit" || cmd == "exit") {
        quit = true;
        return "bye\n";
    }
    if (cmd == "help")
        return Help();
    if (cmd == "press")
        return CommandPress(emu, w);
    if (cmd == "alarm")
        return CommandAlarm(emu, w);
    if (cmd == "state")
        return CommandState(emu, w);
    if (cmd == "dump")
        return CommandDump(emu, w);
    if (cmd == "write")
        return CommandWrite(emu, w);
    if (cmd == "fault")
        return CommandFault(emu, w);
    if (cmd == "seed")
        return CommandSeed(emu, w);
    if (cmd == "auto")
        return CommandAuto(emu, w);
    if (cmd == "amp")
        return CommandAmp(emu, w);
    if (cmd == "fieldbus")
        return CommandFieldbus(emu, w);
    if (cmd == "sensor")
        return CommandSensor(emu, w);
    if (cmd == "mcu")
        return CommandMcu(emu, w);
    if (cmd == "voltage")
        return CommandVoltage(emu, w);
    if (cmd == "monitor")
        return CommandMonitor(emu, w);
    if (cmd == "switch")
        return CommandSwitch(emu, w);
    if (cmd == "run")
        return CommandRun(emu, w);
    if (cmd == "serial")
        return CommandSerial(emu, w);
    if (cmd == "unit")
        return CommandUnit(emu, w);
    if (cmd == "io")
        return CommandIo(emu, w);
    if (cmd == "sockets") {
        std::string out;
        for (const auto &s : emu.BoundSockets())
            out += "bound " + s + "\n";
        return out;
    }
    if (cmd == "stats") {
        if (w.size() > 1) {
            std::vector<int> units;
            std::string error;
            // FormatStats asks for the unit directly, so the numbers have to be checked here
            // first.
            if (!UnitsOf(emu, w[1], units, error))
                return error;
            std::string out;
            for (int u : units)
                out += FormatStats(emu, u);
            return out;
        }
        // Without a unit argument the totals are shown; "stats all" instead gives one block per
        // unit.
        return FormatStats(emu, 0);
    }
    return "unknown command \"" + cmd + "\" (help lists them)\n";
}

}  // namespace unitemu
