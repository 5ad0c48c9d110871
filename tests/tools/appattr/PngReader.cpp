/*
 * Decodes a PNG in three passes: the chunks are walked and their IDAT bytes joined into one zlib
 * stream, the stored blocks of that stream are unwrapped into raw rows, and the filter byte is
 * dropped from each row to leave the pixels. Each pass checks lengths before it reads, so a later
 * pass can index on what an earlier one proved. A failure can leave the width and height already
 * set in the image.
 */
#include "PngReader.h"

#include <cstring>

namespace {

uint32 BigEndian(const uint8* p) {
    return uint32(p[0]) << 24 | uint32(p[1]) << 16 | uint32(p[2]) << 8 | p[3];
}

// Computed bit by bit in a way of its own, so that a wrong polynomial or a
// missing inversion in the tool shows.
uint32 Crc32(const uint8* data, size_t size) {
    uint32 crc = 0xffffffff;
    for (size_t i = 0; i < size; i++) {
        for (int bit = 0; bit < 8; bit++) {
            // Data bits enter lowest first, which goes with the right shift and the reversed form
            // of the polynomial.
            bool set = ((crc ^ (data[i] >> bit)) & 1) != 0;
            crc >>= 1;
            if (set)
                crc ^= 0xedb88320;
        }
    }
    return ~crc;
}

uint32 Adler32(const std::vector<uint8>& data) {
    // Both sums stay below 65521 and so fit in 16 bits each. A single byte of 1 gives a = 2 and b
    // = 2, thus 0x00020002; no data gives 1.
    uint64 a = 1, b = 0;
    for (uint8 byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return uint32(b << 16 | a);
}

bool Fail(std::string* error, const std::string& text) {
    *error = text;
    return false;
}

} // namespace

bool DecodeStoredPng(const std::vector<uint8>& file, DecodedPng* image, std::string* error) {
    static const uint8 kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0)
        return Fail(error, "no PNG signature");
    std::vector<uint8> zlib;
    bool sawHeader = false, sawEnd = false;
    size_t offset = 8;
    while (offset < file.size() && !sawEnd) {
        // Even an empty chunk takes 12 bytes: length, type and CRC of four each. The loop
        // condition keeps the subtraction from wrapping.
        if (file.size() - offset < 12)
            return Fail(error, "chunk cut short");
        uint32 length = BigEndian(&file[offset]);
        // Taking 12 from what remains, rather than adding it to the length, keeps a huge length
        // from overflowing. The reads of the data and CRC below depend on this check.
        if (length > file.size() - offset - 12)
            return Fail(error, "chunk longer than the file");
        std::string type(reinterpret_cast<const char*>(&file[offset + 4]), 4);
        const uint8* data = &file[offset + 8];
        // The CRC covers the type and the data but not the length field, hence the start at offset
        // + 4 and the four extra bytes.
        if (Crc32(&file[offset + 4], length + 4) != BigEndian(data + length))
            return Fail(error, "bad CRC in " + type);
        if (type == "IHDR") {
            // The length is tested first, so that bytes 8 to 12 are known to belong to this chunk.
            if (length != 13 || data[8] != 8 || data[9] != 6 || data[10] != 0 || data[11] != 0 ||
                data[12] != 0)
                return Fail(error, "not a plain 8-bit RGBA header");
            image->width = BigEndian(data);
            image->height = BigEndian(data + 4);
            sawHeader = true;
        } else if (type == "IDAT") {
            zlib.insert(zlib.end(), data, data + length);
        } else if (type == "IEND") {
            sawEnd = true;
        }
        offset += 12 + length;
    }
    // The walk stops at IEND, so bytes after it leave the offset short of the file's size.
    if (!sawHeader || !sawEnd || offset != file.size())
        return Fail(error, "missing IHDR or IEND, or bytes after IEND");
    // Six bytes are the two of the header and the four of the checksum. The header read as one
    // number must divide by 31, as 0x7801 = 30721 = 31 * 991 does.
    if (zlib.size() < 6 || (zlib[0] << 8 | zlib[1]) % 31 != 0 || (zlib[0] & 0x0f) != 8)
        return Fail(error, "bad zlib header");

    std::vector<uint8> raw;
    size_t at = 2;
    for (bool last = false; !last;) {
        if (zlib.size() - at < 5)
            return Fail(error, "deflate block cut short");
        if ((zlib[at] & 0x06) != 0)
            return Fail(error, "a compressed block where stored ones were expected");
        last = (zlib[at] & 1) != 0;
        // Deflate stores these lengths low byte first, unlike PNG's own numbers. A length of 5 is
        // 05 00, followed by its complement fa ff.
        uint32 length = zlib[at + 1] | uint32(zlib[at + 2]) << 8;
        uint32 inverse = zlib[at + 3] | uint32(zlib[at + 4]) << 8;
        if ((length ^ 0xffff) != inverse || length > zlib.size() - at - 5)
            return Fail(error, "bad stored block length");
        raw.insert(raw.end(), zlib.begin() + ptrdiff_t(at + 5),
                   zlib.begin() + ptrdiff_t(at + 5 + length));
        at += 5 + length;
    }
    if (zlib.size() - at != 4 || BigEndian(&zlib[at]) != Adler32(raw))
        return Fail(error, "bad Adler-32");

    size_t stride = size_t(image->width) * 4;
    // Each row has one filter byte before its pixels, so a 2 by 2 image needs (8 + 1) * 2 = 18
    // bytes. Equality here keeps the row reads below in range.
    if (raw.size() != (stride + 1) * image->height)
        return Fail(error, "image data of the wrong size");
    image->rgba.clear();
    for (uint32 y = 0; y < image->height; y++) {
        const uint8* row = &raw[y * (stride + 1)];
        if (row[0] != 0)
            return Fail(error, "a filtered row");
        image->rgba.insert(image->rgba.end(), row + 1, row + 1 + stride);
    }
    return true;
}
