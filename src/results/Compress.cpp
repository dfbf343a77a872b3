#include "Compress.h"

#include <zlib.h>

#include <cstring>

TCompress *Compress = nullptr;

TCompress::~TCompress()
{
    if (deflater_) {
        deflateEnd(deflater_);
        delete deflater_;
    }
    if (inflater_) {
        inflateEnd(inflater_);
        delete inflater_;
    }
}

int TCompress::Compress(const void *source, int sourceLength, int capacity, void *destination)
{
    int packed = 0;
    return DeflateBuffer(source, sourceLength, destination, capacity, &packed) ? packed : -1;
}

int TCompress::Decompress(const void *source, int sourceLength, int capacity, void *destination)
{
    int unpacked = 0;
    return InflateBuffer(source, sourceLength, destination, capacity, &unpacked) ? unpacked : -1;
}

namespace {

// Below this many zero bytes at the end a blob is packed in one go.
constexpr int kZeroTailMin = 1024;

int ZeroTail(const uint8_t *data, int length)
{
    int end = length;
    uint64_t word = 0;
    while (end >= 8 && (std::memcpy(&word, data + end - 8, 8), word == 0))
        end -= 8;
    while (end > 0 && data[end - 1] == 0)
        --end;
    return length - end;
}

} // namespace

bool TCompress::DeflateBuffer(const void *source, int sourceLength, void *destination,
                              int capacity, int *packedLength)
{
    if (packedLength)
        *packedLength = 0;
    if (sourceLength < 0 || capacity < 0 || (sourceLength > 0 && !source) || !destination)
        return false;
    if (!deflater_) {
        deflater_ = new z_stream {};
        if (deflateInit(deflater_, COMPRESS_LEVEL) != Z_OK) {
            delete deflater_;
            deflater_ = nullptr;
            return false;
        }
    } else if (deflateReset(deflater_) != Z_OK) {
        return false;
    }
    // A reset keeps the strategy: the last blob's zero end left it at runs.
    if (zeroRuns_) {
        if (deflateParams(deflater_, COMPRESS_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK)
            return false;
        zeroRuns_ = false;
    }
    z_stream &zs = *deflater_;
    const auto *bytes = static_cast<const uint8_t *>(source);
    zs.next_in = const_cast<Bytef *>(bytes);
    zs.next_out = static_cast<Bytef *>(destination);
    zs.avail_out = uInt(capacity);
    // A wave of few samples is mostly the blob's zero end, on which the lazy matcher spends most
    // of its time finding what a run of zeros is: the data goes at the level, the zeros as runs,
    // in the same stream.
    const int zeros = sourceLength > 0 ? ZeroTail(bytes, sourceLength) : 0;
    if (zeros >= kZeroTailMin) {
        zs.avail_in = uInt(sourceLength - zeros);
        if (zeros < sourceLength && (deflate(&zs, Z_NO_FLUSH) != Z_OK || zs.avail_in != 0))
            return false;
        zeroRuns_ = true;
        if (deflateParams(&zs, COMPRESS_LEVEL, Z_RLE) != Z_OK)
            return false;
        zs.avail_in = uInt(zeros);
    } else {
        zs.avail_in = uInt(sourceLength);
    }
    // The rest in one call: the stream ends here or the capacity was too small.
    const int rc = deflate(&zs, Z_FINISH);
    const int produced = int(zs.total_out);
    if (rc != Z_STREAM_END)
        return false;
    if (packedLength)
        *packedLength = produced;
    return true;
}

int TCompress::DecompressHead(const void *source, int sourceLength, int length, void *destination)
{
    if (sourceLength <= 0 || length <= 0 || !source || !destination)
        return -1;
    if (!inflater_) {
        inflater_ = new z_stream {};
        if (inflateInit(inflater_) != Z_OK) {
            delete inflater_;
            inflater_ = nullptr;
            return -1;
        }
    } else if (inflateReset(inflater_) != Z_OK) {
        return -1;
    }
    z_stream &zs = *inflater_;
    zs.next_in = static_cast<Bytef *>(const_cast<void *>(source));
    zs.avail_in = uInt(sourceLength);
    zs.next_out = static_cast<Bytef *>(destination);
    zs.avail_out = uInt(length);
    // Stops once the output is full; the rest of the stream is not looked at.
    int rc = Z_OK;
    while (zs.avail_out > 0 && rc == Z_OK)
        rc = inflate(&zs, Z_NO_FLUSH);
    if (zs.avail_out != 0 || (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR))
        return -1;
    return length;
}

bool TCompress::InflateBuffer(const void *source, int sourceLength, void *destination,
                              int capacity, int *unpackedLength)
{
    if (unpackedLength)
        *unpackedLength = 0;
    if (sourceLength <= 0 || capacity < 0 || !source || !destination)
        return false;
    if (!inflater_) {
        inflater_ = new z_stream {};
        if (inflateInit(inflater_) != Z_OK) {
            delete inflater_;
            inflater_ = nullptr;
            return false;
        }
    } else if (inflateReset(inflater_) != Z_OK) {
        return false;
    }
    z_stream &zs = *inflater_;
    zs.next_in = static_cast<Bytef *>(const_cast<void *>(source));
    zs.avail_in = uInt(sourceLength);
    zs.next_out = static_cast<Bytef *>(destination);
    zs.avail_out = uInt(capacity);
    // Z_FINISH with all input: anything short of the stream's end (truncated input, content
    // beyond the capacity, a damaged byte, a wrong checksum) is a failure.
    const int rc = inflate(&zs, Z_FINISH);
    const int produced = int(zs.total_out);
    if (rc != Z_STREAM_END)
        return false;
    if (unpackedLength)
        *unpackedLength = produced;
    return true;
}
