// The emulator's side of the wire: the request parser, and one unit answering whatever
// datagram arrives (reads and writes anywhere in its memory, its handshakes included).
#include "EmulatedUnit.h"
#include "FakeClock.h"
#include "FuzzCheck.h"
#include "UnitFrame.h"

#include <cstdint>
#include <memory>
#include <vector>

using namespace unitemu;

namespace {

EmulatedUnit &Unit(int which)
{
    static FakeClock clock;
    static std::unique_ptr<EmulatedUnit> units[2];
    if (!units[which]) {
        UnitSite site;
        site.ports = {5004};
        units[which] = std::make_unique<EmulatedUnit>(
            1, which == 0 ? Profile::V102 : Profile::V101, site, clock, 7u,
            std::vector<ExpChannel>{{1, 3, "Exp"}});
    }
    return *units[which];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    const uint8_t *frame = data + 1;
    const size_t length = size - 1;

    Request request;
    if (ParseRequest(frame, length, request) == FrameStatus::Ok) {
        // A request that parses is exactly what the encoder makes of its fields.
        std::vector<uint16_t> words(request.write ? request.count : 0);
        for (size_t i = 0; i < words.size(); ++i)
            words[i] = request.Word(i);
        const std::vector<uint8_t> again = request.write
            ? EncodeWriteRequest(request.station, request.net, request.seq, request.device,
                                 request.address, words.data(), request.count)
            : EncodeReadRequest(request.station, request.net, request.seq, request.device,
                                request.address, request.count);
        FUZZ_CHECK(again == std::vector<uint8_t>(frame, frame + length));
    }
    Answer answer;
    if (ParseReadAnswer(frame, length, answer))
        FUZZ_CHECK(answer.words.size() * 2 <= length);

    EmulatedUnit &unit = Unit(flags & 1);
    std::vector<Outgoing> out;
    unit.HandleDatagram(frame, length, 0x7F000001u, 5004, (flags & 2) != 0, out);
    for (const Outgoing &o : out)
        FUZZ_CHECK(o.bytes.size() <= 2048);
    if (flags & 4)
        unit.Tick();
    return 0;
}
