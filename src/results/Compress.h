#pragma once
// zlib around the wave and zone blobs of the day database: level COMPRESS_LEVEL on writing, any
// valid zlib stream on reading, and never a byte beyond the caller's capacity.
#include <cstdint>

// Every blob is written at this one level, so that the same result makes the same bytes on every
// path (collection, conversion). Level 5 packs 1,000-sample waves with noise into as many bytes as
// the default level 6 (a 100,000-row day file: 554 MB either way) and stores such a result in
// about 60 % of the time; levels 3 and 4 made that file 827 and 789 MB, too much for files kept
// for years. Any level makes the same zlib format, which every reader reads.
constexpr int COMPRESS_LEVEL = 5;

struct z_stream_s;

class TCompress {
public:
    TCompress() = default;
    ~TCompress();
    TCompress(const TCompress &) = delete;
    TCompress &operator=(const TCompress &) = delete;

    // Packed length, or -1 when zlib fails or the packed form does not fit the capacity.
    int Compress(const void *source, int sourceLength, int capacity, void *destination);
    // Unpacked length, or -1 for a damaged or truncated stream and for content longer than
    // the capacity.
    int Decompress(const void *source, int sourceLength, int capacity, void *destination);

    // The first `length` bytes of the content only, for a look at a stream's head without
    // unpacking the rest: length, or -1 when the stream is damaged before that or shorter.
    int DecompressHead(const void *source, int sourceLength, int length, void *destination);

    bool DeflateBuffer(const void *source, int sourceLength, void *destination, int capacity,
                       int *packedLength);
    bool InflateBuffer(const void *source, int sourceLength, void *destination, int capacity,
                       int *unpackedLength);

private:
    // zlib's stream states are made once and reset per call: a fresh deflate state is a
    // quarter megabyte that every result would otherwise allocate and fault in again.
    z_stream_s *deflater_ = nullptr;
    z_stream_s *inflater_ = nullptr;
    bool zeroRuns_ = false;     // the deflate state packs runs (a blob's zero end) since the last blob
};

// Created and freed with DBModule.
extern TCompress *Compress;
