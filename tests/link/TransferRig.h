#pragma once
// What the typed-transfer tests share: the PC's requests with the words they wrote, and a message
// table whose boxes a test reads back by number.
#include "CollectionRig.h"
#include "Msge.h"
#include "PumpUntil.h"
#include "Sanitizers.h"
#include "TempFolder.h"
#include "UnitFrame.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <functional>
#include <string>
#include <vector>

// One request of the PC as the unit got it: "W C000232 1" and the words a write carried.
struct TSentFrame {
    std::string text;
    std::vector<uint16_t> words;
};

inline std::vector<TSentFrame> SentFrames(const unitemu::UnitEmulator &emu, int unit = 0)
{
    std::vector<TSentFrame> out;
    for (const auto &e : emu.FrameLog()) {
        if (e.outgoing || (unit != 0 && e.unit != unit))
            continue;
        unitemu::Request r;
        if (unitemu::ParseRequest(e.bytes.data(), e.bytes.size(), r) != unitemu::FrameStatus::Ok)
            continue;
        TSentFrame f;
        f.text = CollectionRig::Text(r.write ? 'W' : 'R', r.device, r.address, r.count);
        if (r.write)
            for (uint16_t i = 0; i < r.count; ++i)
                f.words.push_back(r.Word(i));
        out.push_back(f);
    }
    return out;
}

// The items written through the mailbox, in order (item number of each "W C000214 10").
inline std::vector<int> MailboxItemsWritten(const unitemu::UnitEmulator &emu)
{
    std::vector<int> items;
    for (const TSentFrame &f : SentFrames(emu))
        if (f.text == "W C000214 10" && f.words[0] == 2)
            items.push_back(f.words[1]);
    return items;
}

// A message table of numbered titles ("m0" .. "m199") in a program folder of its own, installed as
// the program's table for the test's life; Shown() lists the numbers of the boxes shown.
class TNumberedMessages : public IMessageBox {
public:
    TNumberedMessages()
    {
        QFile f(folder_.File(QStringLiteral("Message.dls")));
        if (f.open(QIODevice::WriteOnly))
            for (int n = 0; n < 200; ++n)
                f.write(QStringLiteral("\"m%1\",\"text %1\"\n").arg(n).toLatin1());
        f.close();
        table_ = std::make_unique<TMsge>(this);
        previous_ = Msge;
        Msge = table_.get();
    }
    ~TNumberedMessages() override { Msge = previous_; }
    int Show(const QString &title, const QString &, int flags) override
    {
        shown_.push_back(title.mid(1).toInt());
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++offGuiThread_;
        return MessageBoxSeam::DefaultAnswer(flags);
    }
    std::vector<int> Shown() const { return shown_; }
    void Clear() { shown_.clear(); }
    // Boxes that were opened on another thread than the GUI thread (never allowed).
    int OffGuiThread() const { return offGuiThread_; }

private:
    TempProgramFolder folder_;
    std::unique_ptr<TMsge> table_;
    TMsge *previous_ = nullptr;
    std::vector<int> shown_;
    int offGuiThread_ = 0;
};
