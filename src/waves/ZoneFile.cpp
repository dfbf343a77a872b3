/*
 * Reads a zone file into a zone pair and limits how often a failed read is reported. LoadZoneFile
 * checks the size on disk before ZonePairFromBytes copies the bytes and clamps the point counts.
 */
#include "ZoneFile.h"
#include "SafeOpen.h"

#include <QFile>

#include <cstring>

bool LoadZoneFile(const QString &path, STZONEPAIR &pair)
{
    QFile file;
    if (!OpenForReading(file, path, ZONE_FILE_SIZE) || file.size() != ZONE_FILE_SIZE)
        return false;
    return ZonePairFromBytes(file.read(ZONE_FILE_SIZE), pair);
}

bool ZonePairFromBytes(const QByteArray &bytes, STZONEPAIR &pair)
{
    if (bytes.size() != ZONE_FILE_SIZE)
        return false;
    std::memcpy(&pair, bytes.constData(), sizeof pair);
    pair.Lower.Count = ClampedPointCount(pair.Lower);
    pair.Upper.Count = ClampedPointCount(pair.Upper);
    return true;
}

bool TZoneFileReader::Read(const QString &path, STZONEPAIR &pair)
{
    if (LoadZoneFile(path, pair)) {
        hasWarned_ = false;
        return true;
    }
    // Only the last reported path is kept, so two unreadable files read in turn warn each time.
    if (!hasWarned_ || warned_ != path) {
        hasWarned_ = true;
        warned_ = path;
        if (warn_)
            warn_();
    }
    return false;
}
