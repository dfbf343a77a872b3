#pragma once
// The zone lines of a zone file (.dzd) as the waveform window draws them, and the warning about a
// file that cannot be read, given once per file rather than at every redraw.
#include "ZoneRecords.h"

#include <QString>

#include <functional>

constexpr int ZONE_FILE_SIZE = 168100;

// The zone pair at the start of a zone file of exactly ZONE_FILE_SIZE bytes, point counts clamped
// to 0..64. False for a missing or unreadable file or one of another size; pair is then unchanged.
bool LoadZoneFile(const QString &path, STZONEPAIR &pair);
// The same from the file's bytes.
bool ZonePairFromBytes(const QByteArray &bytes, STZONEPAIR &pair);

// Reads the zone file for a redraw. A file that cannot be read is reported (message 9) once; the
// report comes again only after the path changed or a read of it succeeded.
class TZoneFileReader {
public:
    explicit TZoneFileReader(std::function<void()> warn) : warn_(std::move(warn)) {}
    bool Read(const QString &path, STZONEPAIR &pair);

private:
    std::function<void()> warn_;
    QString warned_;
    bool hasWarned_ = false;
};
