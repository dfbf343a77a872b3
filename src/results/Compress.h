#pragma once
// zlib around the wave and zone blobs of the day database: level COMPRESS_LEVEL on writing, any
// valid zlib stream on reading, and never a byte beyond the caller's capacity.
#include <cstdint>

// Every blob is written at this one level, so that the same result makes the same bytes on every
// path (collection, conversion, simulation). Level 3 packs a wave about three times as fast as the
// default level 6 for 7-9 % more bytes (1,000-sample waves with noise: 5,175 bytes against 4,818);
// the stream is the same zlib format, read by every reader whatever the level.
constexpr int COMPRESS_LEVEL = 3;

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
};

// Created and freed with DBModule.
extern TCompress *Compress;
