#pragma once
// zlib around the wave and zone blobs of the day database: default level on writing, any valid
// zlib stream on reading, and never a byte beyond the caller's capacity.
#include <cstdint>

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
