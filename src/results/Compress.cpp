#include "Compress.h"

#include <zlib.h>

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
    z_stream &zs = *deflater_;
    zs.next_in = static_cast<Bytef *>(const_cast<void *>(source));
    zs.avail_in = uInt(sourceLength);
    zs.next_out = static_cast<Bytef *>(destination);
    zs.avail_out = uInt(capacity);
    // One call with the whole input: the stream ends here or the capacity was too small.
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
