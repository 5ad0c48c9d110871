#ifndef _APPATTR_PNG_READER_H
#define _APPATTR_PNG_READER_H

#include <SupportDefs.h>

#include <string>
#include <vector>

// Decodes what the tool writes: an 8-bit RGBA PNG whose image data lies in
// stored deflate blocks. Every CRC, length and the Adler-32 are checked; the
// first fault found is put in `error`.
struct DecodedPng {
    uint32 width = 0;
    uint32 height = 0;
    std::vector<uint8> rgba;
};

bool DecodeStoredPng(const std::vector<uint8>& file, DecodedPng* image, std::string* error);

#endif // _APPATTR_PNG_READER_H
