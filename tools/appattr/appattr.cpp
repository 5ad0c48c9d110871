// appattr: prints the attributes stored with an executable, or writes its
// icon as a PNG or SVG file.
//
//   appattr FILE                   signature, flags, version, types, icons
//   appattr --icon SIZE OUTPUT FILE  the icon SIZE pixels wide as PNG
//   appattr --svg OUTPUT FILE        the 32 pixel icon as scalable SVG
//   appattr --help                   the usage; --version the program's version
//
// SIZE is a multiple of 16 up to 256. The stored icons are pixel art, so a
// larger size is one of them with every pixel an exact square block (the 32
// pixel icon where it divides SIZE, else the 16 pixel one): launchers get a
// crisp picture of their size instead of blurring a small one.

#include <AppFileInfo.h>
#include <Message.h>
#include <StatusText.h>
#include <ToolOptions.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: appattr FILE | appattr --icon SIZE OUTPUT FILE | appattr --svg OUTPUT FILE\n"
    "       SIZE: 16, 32, 48, ... 256 (a multiple of 16)\n";
constexpr uint32 kLargestIcon = 256;

int Usage() {
    fputs(kUsage, stderr);
    return 2;
}

// Three statuses get words that fit an executable; the others keep the system's text. Returns 1 so
// that callers can pass it on as the exit status.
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
    // The mask drops the other application flags, which would keep a case from matching;
    // PrintAttributes shows the full value too.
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
    // The variety number is the position in this table, so the order matters: 5 gives "final", and
    // 6 or more fails the bound and gives "unknown".
    static const char* const kNames[] = {"development", "alpha",         "beta",
                                         "gamma",       "golden master", "final"};
    return variety < std::size(kNames) ? kNames[variety] : "unknown";
}

// An attribute that cannot be read prints as "(none)" and the rest still follow.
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

    // Room for the larger icon, 32 * 32 * 4 = 4096 bytes, also serves the smaller one. Only
    // whether GetIcon succeeds counts here; the pixels are not used.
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
    // rgba holds the rows from the top without padding, four bytes a pixel. Assigning the
    // signature replaces what fOut held, so one writer can encode several images in turn.
    std::vector<uint8> Encode(const uint8* rgba, uint32 width, uint32 height) {
        static const uint8 kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        fOut.assign(std::begin(kSignature), std::end(kSignature));

        std::vector<uint8> header;
        Word(&header, width);
        Word(&header, height);
        header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, no interlace
        Chunk("IHDR", header);

        // Each row follows its filter byte, so an image 256 pixels square makes 256 * (1 + 1024) =
        // 262400 bytes.
        std::vector<uint8> raw;
        for (uint32 y = 0; y < height; y++) {
            raw.push_back(0); // no filter
            raw.insert(raw.end(), rgba + size_t(y) * width * 4, rgba + size_t(y + 1) * width * 4);
        }
        std::vector<uint8> zlib = {0x78, 0x01};
        size_t offset = 0;
        // A stored block's length has 16 bits, hence the limit: 262400 bytes make four blocks of
        // 65535 and one of 260. Testing at the end gives even empty data the final block a stream
        // needs.
        do {
            size_t length = std::min<size_t>(raw.size() - offset, 65535);
            bool last = offset + length == raw.size();
            // The low bit marks the final block; the two above it, both 0, say stored. A whole
            // byte serves because stored data ends on a byte boundary.
            zlib.push_back(last ? 1 : 0);
            // The length and its complement go low byte first, unlike PNG's own numbers: 260 gives
            // 04 01 fb fe.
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
    // High byte first, as PNG and the zlib checksum need it: 256 becomes 00 00 01 00.
    static void Word(std::vector<uint8>* out, uint32 value) {
        out->insert(out->end(),
                    {uint8(value >> 24), uint8(value >> 16), uint8(value >> 8), uint8(value)});
    }

    // Reducing both sums at every byte keeps them below 65521, so neither overflows and each fits
    // its half of the result. A single 0 byte leaves both at 1, giving 0x00010001.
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
            // Subtracting the low bit from 0 gives a mask of all ones or all zeros, so the
            // polynomial is applied just when the bit shifted out is 1.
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
        // PNG's CRC starts from all ones and is inverted at the end, which Crc32 leaves to this
        // call. It covers type and data but not the length, hence start.
        Word(&fOut, ~Crc32(fOut.data() + start, fOut.size() - start, 0xffffffffu));
    }

    std::vector<uint8> fOut;
};

bool WriteFile(const char* output, const void* bytes, size_t size) {
    FILE* out = fopen(output, "wb");
    if (out == nullptr) {
        fprintf(stderr, "appattr: %s: %s\n", output, strerror(errno));
        return false;
    }
    bool written = fwrite(bytes, 1, size, out) == size;
    // fclose writes out what is still buffered, so an error may show only there. It stands first
    // in the test so that a short write closes the file too.
    if (fclose(out) != 0 || !written) {
        fprintf(stderr, "appattr: %s: could not write the icon\n", output);
        return false;
    }
    return true;
}

// The stored icon whose size divides `size`, the larger one first.
icon_size SourceIcon(uint32 size) {
    // 48 leaves 16 when divided by 32 and takes the 16 pixel icon; 64 takes the 32 pixel one.
    return size % B_LARGE_ICON == 0 ? B_LARGE_ICON : B_MINI_ICON;
}

int WriteIcon(const BAppFileInfo& info, uint32 size, const char* file, const char* output) {
    const icon_size source = SourceIcon(size);
    std::vector<uint8> pixels(size_t(source) * source * 4);
    if (status_t status = info.GetIcon(pixels.data(), pixels.size(), source); status != B_OK)
        return Fail(file, status);
    const uint32 block = size / source;
    std::vector<uint8> scaled(size_t(size) * size * 4);
    for (uint32 y = 0; y < size; y++) {
        for (uint32 x = 0; x < size; x++) {
            // For size 48 from the 16 pixel icon the block is 3: columns 0 to 2 read source column
            // 0, and column 47 reads column 15, the last.
            const uint8* from = &pixels[(size_t(y / block) * source + x / block) * 4];
            std::copy(from, from + 4, &scaled[(size_t(y) * size + x) * 4]);
        }
    }
    std::vector<uint8> png = PngWriter().Encode(scaled.data(), size, size);
    return WriteFile(output, png.data(), png.size()) ? 0 : 1;
}

// One square per pixel would do; rectangles of equal pixels, each grown
// along its row and then down, keep the file small. Transparent pixels are
// left out.
int WriteSvg(const BAppFileInfo& info, const char* file, const char* output) {
    // The SVG header below writes this size out as 32, so the two have to agree.
    constexpr uint32 kSize = B_LARGE_ICON;
    std::vector<uint8> pixels(kSize * kSize * 4);
    if (status_t status = info.GetIcon(pixels.data(), pixels.size(), B_LARGE_ICON); status != B_OK)
        return Fail(file, status);
    const auto at = [&](uint32 x, uint32 y) { return &pixels[(size_t(y) * kSize + x) * 4]; };
    std::vector<bool> drawn(kSize * kSize);
    // Alpha is compared along with the colour, since a rectangle carries a single opacity; pixels
    // an earlier rectangle covers are refused.
    const auto free = [&](const uint8* colour, uint32 x, uint32 y) {
        return !drawn[y * kSize + x] && std::equal(colour, colour + 4, at(x, y));
    };
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" "
                      "viewBox=\"0 0 32 32\" shape-rendering=\"crispEdges\">\n";
    for (uint32 y = 0; y < kSize; y++) {
        for (uint32 x = 0; x < kSize; x++) {
            const uint8* colour = at(x, y);
            if (drawn[y * kSize + x] || colour[3] == 0)
                continue;
            uint32 right = x + 1;
            while (right < kSize && free(colour, right, y))
                right++;
            uint32 bottom = y + 1;
            // A row joins only if it matches over the full width: four equal pixels above just two
            // of that colour give a 4 by 1 rectangle, and the two start their own later.
            while (bottom < kSize) {
                uint32 column = x;
                while (column < right && free(colour, column, bottom))
                    column++;
                if (column < right)
                    break;
                bottom++;
            }
            for (uint32 row = y; row < bottom; row++)
                std::fill(drawn.begin() + row * kSize + x, drawn.begin() + row * kSize + right,
                          true);
            char rect[160];
            int length = snprintf(rect, sizeof(rect),
                                  "<rect x=\"%u\" y=\"%u\" width=\"%u\" height=\"%u\" "
                                  "fill=\"#%02x%02x%02x\"",
                                  x, y, right - x, bottom - y, colour[0], colour[1], colour[2]);
            // snprintf returns the length the text needs, not what it stored; it can serve as the
            // count because this text stays well under the 160 bytes.
            svg.append(rect, size_t(length));
            if (colour[3] != 255) {
                length = snprintf(rect, sizeof(rect), " fill-opacity=\"%.3f\"", colour[3] / 255.0);
                svg.append(rect, size_t(length));
            }
            svg += "/>\n";
        }
    }
    svg += "</svg>\n";
    return WriteFile(output, svg.data(), svg.size()) ? 0 : 1;
}

// A size of 16 to 256 pixels that one of the stored icons divides.
bool ParseSize(const char* text, uint32* size) {
    char* end;
    // strtoul sets errno on overflow but does not clear it, so an older value would pass for an
    // error.
    errno = 0;
    const unsigned long value = strtoul(text, &end, 10);
    // strtoul itself takes leading blanks and signs, so the first character must be a digit from 1
    // to 9, which also refuses empty text. "48" passes; "40" leaves 8 and "16px" has a rest, so
    // both fail.
    if (text[0] < '1' || text[0] > '9' || *end != '\0' || errno != 0 || value > kLargestIcon ||
        value % B_MINI_ICON != 0)
        return false;
    *size = uint32(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // The test is whether there is an answer, not its value: an exit status of 0 also ends the
    // program here.
    if (std::optional<int> status = AnswerToolOption(argc, argv, "appattr", kUsage))
        return *status;
    if (argc == 2 && argv[1][0] != '-') {
        BAppFileInfo info(argv[1]);
        if (info.InitCheck() != B_OK)
            return Fail(argv[1], info.InitCheck());
        PrintAttributes(info);
        return fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc == 5 && strcmp(argv[1], "--icon") == 0) {
        uint32 size;
        // The size is checked before the file is opened, so a bad one gives the usage whatever
        // FILE is.
        if (!ParseSize(argv[2], &size))
            return Usage();
        BAppFileInfo info(argv[4]);
        if (info.InitCheck() != B_OK)
            return Fail(argv[4], info.InitCheck());
        return WriteIcon(info, size, argv[4], argv[3]);
    }
    if (argc == 4 && strcmp(argv[1], "--svg") == 0) {
        BAppFileInfo info(argv[3]);
        if (info.InitCheck() != B_OK)
            return Fail(argv[3], info.InitCheck());
        return WriteSvg(info, argv[3], argv[2]);
    }
    return Usage();
}
