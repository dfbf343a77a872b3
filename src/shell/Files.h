#pragma once
// A reader of one file of fixed-size records at a time (the old data files): open, move, read one
// record into its own buffer, close. Others may read and write the file meanwhile.
#include <QFile>
#include <QString>

#include <cstdint>
#include <vector>

// Modes of TFiles::ReadRecord.
enum TRecordMode : int {
    RECORD_OPEN = 0,        // path and record length n; reads nothing
    RECORD_FIRST = 1,
    RECORD_LAST = 2,
    RECORD_PREVIOUS = 3,    // the one before the record just read
    RECORD_NEXT = 4,
    RECORD_BACK = 5,        // the last one when nothing was read since opening, else the previous
    RECORD_AT = 6,          // record index n
    RECORD_CLOSE = 7,
};

class TFiles {
public:
    TFiles() = default;
    ~TFiles();                  // closes a file left open
    TFiles(const TFiles &) = delete;
    TFiles &operator=(const TFiles &) = delete;

    // The record buffer holding the whole record read (valid until the next call), or null: after
    // opening and closing, for a position before the start of the file, a record cut short by
    // the end of the file, or without an open file. Mode 0 with a file open does nothing.
    const uint8_t *ReadRecord(const QString &path, int mode, int n);

    bool IsOpen() const { return file_.isOpen(); }
    int RecordLength() const { return length_; }
    int ReadsDone() const { return readsDone_; }

private:
    QFile file_;
    std::vector<uint8_t> buffer_;
    int length_ = 0;
    int readsDone_ = 0;
};
