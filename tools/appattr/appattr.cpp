// appattr: prints the attributes stored with an executable, or writes one of
// its icons as a PNG file.
//
//   appattr FILE                      signature, flags, version, types, icons
//   appattr --icon 16|32 OUTPUT FILE  the 16 or 32 pixel icon as PNG

#include <AppFileInfo.h>
#include <Message.h>
#include <StatusText.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage = "usage: appattr FILE | appattr --icon 16|32 OUTPUT FILE\n";

int Usage() {
    fputs(kUsage, stderr);
    return 2;
}

int Fail(const char* path, status_t status) {
    const char* reason = status_text(status);
    if (status == B_BAD_TYPE)
        reason = "not an ELF executable";
    else if (status == B_NAME_NOT_FOUND)
        reason = "no application attributes stored";
    else if (status == B_BAD_DATA)
        reason = "damaged application attributes";
    fprintf(stderr, "appattr: %s: %s\n", path, reason);
    return 1;
}

const char* LaunchName(uint32 flags) {
    switch (flags & B_LAUNCH_MASK) {
    case B_SINGLE_LAUNCH:
        return "single launch";
    case B_MULTIPLE_LAUNCH:
        return "multiple launch";
    case B_EXCLUSIVE_LAUNCH:
        return "exclusive launch";
    default:
        return "unknown launch";
    }
}

const char* VarietyName(uint32 variety) {
    static const char* const kNames[] = {"development", "alpha",         "beta",
                                         "gamma",       "golden master", "final"};
    return variety < std::size(kNames) ? kNames[variety] : "unknown";
}

void PrintAttributes(const BAppFileInfo& info) {
    char text[B_MIME_TYPE_LENGTH];
    printf("signature: %s\n", info.GetSignature(text) == B_OK ? text : "(none)");

    uint32 flags;
    if (info.GetAppFlags(&flags) == B_OK)
        printf("flags: 0x%x (%s)\n", flags, LaunchName(flags));
    else
        printf("flags: (none)\n");

    version_info version;
    if (info.GetVersionInfo(&version) == B_OK) {
        printf("version: %u.%u.%u %s %u\n", version.major, version.middle, version.minor,
               VarietyName(version.variety), version.internal);
        printf("short version: %s\n", version.short_info);
        printf("long version: %s\n", version.long_info);
    } else {
        printf("version: (none)\n");
    }

    BMessage types;
    if (info.GetSupportedTypes(&types) == B_OK) {
        int32 count = 0;
        types.GetInfo("types", nullptr, &count);
        printf("supported types:%s", count == 0 ? " (none)" : "");
        for (int32 i = 0; i < count; i++) {
            const char* type;
            if (types.FindString("types", i, &type) == B_OK)
                printf(" %s", type);
        }
        printf("\n");
    } else {
        printf("supported types: (none)\n");
    }

    printf("file type: %s\n", info.GetType(text) == B_OK ? text : "(none)");

    std::vector<uint8> pixels(B_LARGE_ICON * B_LARGE_ICON * 4);
    printf("icons:");
    int icons = 0;
    for (icon_size size : {B_LARGE_ICON, B_MINI_ICON}) {
        if (info.GetIcon(pixels.data(), pixels.size(), size) == B_OK) {
            printf(" %ux%u", unsigned(size), unsigned(size));
            icons++;
        }
    }
    printf("%s\n", icons == 0 ? " (none)" : "");
}

// PNG without a compression library: the image data goes into stored
// (uncompressed) deflate blocks, which every decoder reads.
class PngWriter {
public:
    std::vector<uint8> Encode(const uint8* rgba, uint32 width, uint32 height) {
        static const uint8 kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        fOut.assign(std::begin(kSignature), std::end(kSignature));

        std::vector<uint8> header;
        Word(&header, width);
        Word(&header, height);
        header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, no interlace
        Chunk("IHDR", header);

        std::vector<uint8> raw;
        for (uint32 y = 0; y < height; y++) {
            raw.push_back(0); // no filter
            raw.insert(raw.end(), rgba + size_t(y) * width * 4, rgba + size_t(y + 1) * width * 4);
        }
        std::vector<uint8> zlib = {0x78, 0x01};
        size_t offset = 0;
        do {
            size_t length = std::min<size_t>(raw.size() - offset, 65535);
            bool last = offset + length == raw.size();
            zlib.push_back(last ? 1 : 0);
            zlib.push_back(uint8(length));
            zlib.push_back(uint8(length >> 8));
            zlib.push_back(uint8(~length));
            zlib.push_back(uint8(~length >> 8));
            zlib.insert(zlib.end(), raw.begin() + ptrdiff_t(offset),
                        raw.begin() + ptrdiff_t(offset + length));
            offset += length;
        } while (offset < raw.size());
        Word(&zlib, Adler32(raw));
        Chunk("IDAT", zlib);
        Chunk("IEND", {});
        return fOut;
    }

private:
    static void Word(std::vector<uint8>* out, uint32 value) {
        out->insert(out->end(),
                    {uint8(value >> 24), uint8(value >> 16), uint8(value >> 8), uint8(value)});
    }

    static uint32 Adler32(const std::vector<uint8>& data) {
        uint32 a = 1, b = 0;
        for (uint8 byte : data) {
            a = (a + byte) % 65521;
            b = (b + a) % 65521;
        }
        return b << 16 | a;
    }

    static uint32 Crc32(const uint8* data, size_t size, uint32 crc) {
        for (size_t i = 0; i < size; i++) {
            crc ^= data[i];
            for (int bit = 0; bit < 8; bit++)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
        }
        return crc;
    }

    void Chunk(const char* type, const std::vector<uint8>& data) {
        Word(&fOut, uint32(data.size()));
        size_t start = fOut.size();
        fOut.insert(fOut.end(), type, type + 4);
        fOut.insert(fOut.end(), data.begin(), data.end());
        Word(&fOut, ~Crc32(fOut.data() + start, fOut.size() - start, 0xffffffffu));
    }

    std::vector<uint8> fOut;
};

int WriteIcon(const BAppFileInfo& info, icon_size size, const char* file, const char* output) {
    std::vector<uint8> pixels(size_t(size) * size * 4);
    if (status_t status = info.GetIcon(pixels.data(), pixels.size(), size); status != B_OK)
        return Fail(file, status);
    std::vector<uint8> png = PngWriter().Encode(pixels.data(), size, size);
    FILE* out = fopen(output, "wb");
    if (out == nullptr) {
        fprintf(stderr, "appattr: %s: %s\n", output, strerror(errno));
        return 1;
    }
    bool written = fwrite(png.data(), 1, png.size(), out) == png.size();
    if (fclose(out) != 0 || !written) {
        fprintf(stderr, "appattr: %s: could not write the icon\n", output);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && argv[1][0] != '-') {
        BAppFileInfo info(argv[1]);
        if (info.InitCheck() != B_OK)
            return Fail(argv[1], info.InitCheck());
        PrintAttributes(info);
        return fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc == 5 && strcmp(argv[1], "--icon") == 0) {
        icon_size size;
        if (strcmp(argv[2], "16") == 0)
            size = B_MINI_ICON;
        else if (strcmp(argv[2], "32") == 0)
            size = B_LARGE_ICON;
        else
            return Usage();
        BAppFileInfo info(argv[4]);
        if (info.InitCheck() != B_OK)
            return Fail(argv[4], info.InitCheck());
        return WriteIcon(info, size, argv[4], argv[3]);
    }
    return Usage();
}
