/*
 * Reads one fixed-size record at a time from a file into a buffer the object owns. Opening sets
 * the record length and sizes the buffer; the move modes become a byte offset, and the file
 * position left by one read is the base for the next relative move.
 */
#include "Files.h"
#include "SafeOpen.h"

#include <cstring>

TFiles::~TFiles()
{
    ReadRecord(QString(), RECORD_CLOSE, 0);
}

const uint8_t *TFiles::ReadRecord(const QString &path, int mode, int n)
{
    if (mode == RECORD_OPEN) {
        if (file_.isOpen() || n <= 0)
            return nullptr;
        if (!OpenForReading(file_, path, kUnboundedRead))     // one record at a time
            return nullptr;
        buffer_.assign(size_t(n), 0);
        length_ = n;
        readsDone_ = 0;
        return nullptr;
    }
    if (mode == RECORD_CLOSE) {
        file_.close();
        buffer_.clear();
        buffer_.shrink_to_fit();
        length_ = 0;
        readsDone_ = 0;
        return nullptr;
    }
    if (mode < RECORD_FIRST || mode > RECORD_AT || !file_.isOpen())
        return nullptr;

    const qint64 length = length_;
    const qint64 here = file_.pos();
    if (mode == RECORD_BACK)
        mode = readsDone_ == 0 ? RECORD_LAST : RECORD_PREVIOUS;
    qint64 at = here;
    switch (mode) {
    case RECORD_FIRST: at = 0; break;
    case RECORD_LAST: at = file_.size() - length; break;
    // The position lies just behind the last record read. With 100-byte records, after index 4 it
    // is 500, and 300 starts index 3.
    case RECORD_PREVIOUS: at = here - 2 * length; break;
    case RECORD_NEXT: break;
    case RECORD_AT: at = n < 0 ? -1 : qint64(n) * length; break;
    }
    if (at < 0 || (at != here && !file_.seek(at)))
        return nullptr;

    qint64 got = 0;
    auto *bytes = reinterpret_cast<char *>(buffer_.data());
    bool failed = false;
    while (got < length) {
        const qint64 r = file_.read(bytes + got, length - got);
        if (r < 0)
            failed = true;
        if (r <= 0)
            break;
        got += r;
    }
    // A record cut short still counts as a read; only a read error does not.
    if (!failed)
        ++readsDone_;
    return got == length ? buffer_.data() : nullptr;
}
