// The leanest program that does the monitor's job, for the monitor's cost to
// be measured against (bench/cost/cost.sh runs both): one thread; a 5 Hz
// timerfd; /proc/stat kept open and read with pread; the same load bars and
// markers; once a second the same readouts with the same values, drawn from
// glyph bitmaps rendered once at start-up; a 215x47 MIT-SHM image of which
// only the changed band is put straight onto the window, in one request a
// tick, and none where no pixel changed. Nothing else: no toolkit, no
// threads, no sensor reads (the values come from a report file read once), no
// fontconfig (the face file is given).
//
// Usage: floor [-m full|parse|empty] FACE_FILE REPORT_FILE
//   full   the whole job (the default)
//   parse  ticks that only read and parse /proc/stat: no window
//   empty  ticks that only wake on the timer: no window
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <fcntl.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The monitor's window is 214 by 46 in BRect terms, where both edges count, which makes 215 by 47
// pixels.
constexpr int kWidth = 215;
constexpr int kHeight = 47;
// 200 ms, so the five ticks of kTicksPerReadout make one second.
constexpr long kTickNanoseconds = 200000000;
constexpr int kTicksPerReadout = 5;
// Bounds both the busy times and the bars; ProcStat::Read skips processor lines with a higher
// index.
constexpr int kMaxProcessors = 1024;
constexpr int kSegments = 20;
constexpr int kHistory = 8;

struct Colour {
    uint8_t r, g, b;
};

constexpr Colour kBlack = {0, 0, 0};
constexpr Colour kLabelGrey = {200, 200, 200};
constexpr Colour kUnlitGrey = {75, 75, 75};
constexpr Colour kFrameGrey = {120, 120, 120};
constexpr Colour kRed = {255, 0, 0};

// Green runs from 80 for segment 0 to 232 for segment 19, within a byte.
Colour LitColour(int segment) {
    return {0, static_cast<uint8_t>(80 + 8 * segment), 0};
}

// Does not return, so callers go on to use the checked result without another test.
void Fail(const char* what) {
    std::fprintf(stderr, "floor: %s\n", what);
    std::exit(1);
}

// The monotonic clock keeps a change of the wall clock out of the tick lengths that scale the
// bars.
int64_t NowMicroseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// The picture: the image's pixels, and the band changed since the last put,
// the rectangle around every pixel that changed.
struct Picture {
    XImage* image = nullptr;
    // Points into the image's shared memory, so a write here is what the next put shows.
    uint32_t* pixels = nullptr;
    int redShift = 16, greenShift = 8, blueShift = 0;
    // Both edges are inclusive, and left > right means that nothing changed.
    int left = 0, top = 0, right = -1, bottom = -1;

    // The shifts come from the visual's masks in OpenWindow, so one Colour suits servers with a
    // different channel order.
    uint32_t Pack(Colour c) const {
        return static_cast<uint32_t>(c.r) << redShift | static_cast<uint32_t>(c.g) << greenShift |
               static_cast<uint32_t>(c.b) << blueShift;
    }

    // Fills both edges, clipped to the window, and grows the changed band.
    void Fill(int l, int t, int r, int b, Colour c) {
        l = l < 0 ? 0 : l;
        t = t < 0 ? 0 : t;
        r = r >= kWidth ? kWidth - 1 : r;
        b = b >= kHeight ? kHeight - 1 : b;
        // A rectangle wholly outside the window is inverted by the clipping and ends here.
        if (l > r || t > b)
            return;
        const uint32_t pixel = Pack(c);
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x)
                Set(x, y, pixel);
    }

    // Does no clipping: Fill and DrawText keep x and y inside the window. A pixel that already has
    // the value leaves the band alone, which is how an unchanged tick sends nothing.
    void Set(int x, int y, uint32_t pixel) {
        uint32_t& old = pixels[y * kWidth + x];
        if (old != pixel) {
            old = pixel;
            Changed(x, y, x, y);
        }
    }

    // An empty band is replaced, not extended, because its old corner would otherwise stay in the
    // union. ServeEvents also calls this for exposed areas, whose pixels did not change but must
    // be sent.
    void Changed(int l, int t, int r, int b) {
        if (left > right) {
            left = l, top = t, right = r, bottom = b;
            return;
        }
        left = l < left ? l : left;
        top = t < top ? t : top;
        right = r > right ? r : right;
        bottom = b > bottom ? b : bottom;
    }
};

// Glyph bitmaps of the characters the readouts use, rendered once.
struct Glyph {
    int left = 0, top = 0, width = 0, rows = 0, advance = 0;
    // Rows are packed at the glyph's own width, not at 24, so a pixel is at row * width + column.
    uint8_t coverage[24 * 24] = {};
};

constexpr char kCharacters[] = "0123456789-.rpmv";
// The array's size counts the terminating zero of kCharacters: 16 characters and one spare slot,
// index 16, for the degree sign.
Glyph gGlyphs[sizeof(kCharacters)]; // the last one is the degree sign

void RenderGlyphs(const char* faceFile) {
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, faceFile, 0, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, 10) != 0)
        Fail("cannot load the face");
    for (size_t i = 0; i < sizeof(kCharacters); ++i) {
        // The terminator's index asks for 0xb0, the degree sign's code point, instead of a
        // character of the string.
        const FT_ULong code = i + 1 < sizeof(kCharacters) ? kCharacters[i] : 0xb0;
        // As the monitor renders them: hinted for one-bit pixels, drawn
        // anti-aliased.
        if (FT_Load_Char(face, code, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0 ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
            Fail("cannot render a glyph");
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        Glyph& glyph = gGlyphs[i];
        if (bitmap.width > 24 || bitmap.rows > 24)
            Fail("glyph too large");
        glyph.left = face->glyph->bitmap_left;
        glyph.top = face->glyph->bitmap_top;
        glyph.width = static_cast<int>(bitmap.width);
        glyph.rows = static_cast<int>(bitmap.rows);
        // FreeType gives advances in 64ths of a pixel; adding 32 rounds to the nearest. 416, or
        // 6.5 pixels, becomes 7.
        glyph.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
        // The source steps by pitch, which may include padding, and the copy by width. With the
        // bitmaps copied, the face and library can be released below.
        for (int row = 0; row < glyph.rows; ++row)
            std::memcpy(glyph.coverage + row * glyph.width, bitmap.buffer + row * bitmap.pitch,
                        static_cast<size_t>(glyph.width));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// Moves text past the character it looked up, known or not, so DrawText always gets on. The caller
// must not be at the terminating zero: strchr would find it and yield the degree sign.
const Glyph* GlyphFor(const char*& text) {
    const unsigned char c = static_cast<unsigned char>(*text++);
    // The degree sign arrives as the two UTF-8 bytes c2 b0, the way DrawReadouts writes it.
    if (c == 0xc2 && static_cast<unsigned char>(*text) == 0xb0) {
        ++text;
        return &gGlyphs[sizeof(kCharacters) - 1];
    }
    const char* found = std::strchr(kCharacters, c);
    return found != nullptr ? &gGlyphs[found - kCharacters] : nullptr;
}

// Text in the high colour blended into a black low colour, the baseline at y.
void DrawText(Picture& picture, const char* text, int x, int y, Colour c) {
    while (*text != 0) {
        const Glyph* glyph = GlyphFor(text);
        if (glyph == nullptr)
            continue;
        const int left = x + glyph->left;
        // Row y is the last one above the baseline: with y = 12 and a glyph top of 7, the bitmap
        // starts at row 6 and its seventh row is row 12.
        const int top = y + 1 - glyph->top;
        for (int row = 0; row < glyph->rows; ++row) {
            for (int column = 0; column < glyph->width; ++column) {
                const unsigned coverage = glyph->coverage[row * glyph->width + column];
                const int px = left + column, py = top + row;
                if (coverage == 0 || px < 0 || px >= kWidth || py < 0 || py >= kHeight)
                    continue;
                // Scales each channel by coverage out of 255, rounding to nearest: 200 at coverage
                // 128 gives 100. It ignores what the pixel held, so the area must have been filled
                // black first, as DrawReadouts does.
                const Colour mixed = {static_cast<uint8_t>((c.r * coverage + 127) / 255),
                                      static_cast<uint8_t>((c.g * coverage + 127) / 255),
                                      static_cast<uint8_t>((c.b * coverage + 127) / 255)};
                picture.Set(px, py, picture.Pack(mixed));
            }
        }
        x += glyph->advance;
    }
}

// The readouts' values, from a report read once at start-up the way the
// monitor's sensor reader reads one: value n follows the n-th colon.
struct Readings {
    float volts[9] = {};
    int temps[3] = {};
    int fans[3] = {};
};

// 255 stands for no reading and gives -1, which DrawReadouts leaves blank. 0 is answered apart to
// avoid dividing by it. A count of 135 gives 5000.
int FanRpm(int count) {
    return count == 255 ? -1 : count == 0 ? 0 : 675000 / count;
}

Readings ReadReport(const char* file) {
    // One byte more than is read, and zeroed, so the text is terminated even when all 256 bytes
    // arrive.
    char text[257] = {};
    const int fd = open(file, O_RDONLY | O_CLOEXEC);
    const ssize_t length = fd >= 0 ? read(fd, text, 256) : -1;
    if (fd >= 0)
        close(fd);
    if (length <= 0)
        Fail("cannot read the report");
    double raw[15] = {};
    const char* p = text;
    for (double& value : raw) {
        p = std::strchr(p, ':');
        if (p == nullptr)
            Fail("the report has fewer than fifteen values");
        // Stepping past the colon first lets the next search find the following one. Text that is
        // not a number gives 0.
        value = std::strtod(++p, nullptr);
    }
    Readings r;
    const auto f = [](double v) { return static_cast<float>(v); };
    // Linear scalings from raw counts to volts: here 125 gives 3.34, and in the offset form of
    // volts[4] a raw 50 gives (257 - 1391) / 100 = -11.34. Entries not assigned stay 0.
    r.volts[2] = f(raw[3] * 334 / 125 / 100);
    r.volts[3] = f(raw[4] * 758 / 125 / 100);
    r.volts[4] = f((raw[5] * 514 / 100 - 1391) / 100);
    r.volts[5] = f((raw[6] * 314 / 100 - 641) / 100);
    // The first two temperatures are stored in swapped order, and the casts drop fractions.
    r.temps[1] = static_cast<int>(raw[9]);
    r.temps[0] = static_cast<int>(raw[10]);
    r.temps[2] = static_cast<int>(raw[11]);
    r.fans[0] = FanRpm(static_cast<int>(raw[12]));
    r.fans[1] = FanRpm(static_cast<int>(raw[13]));
    return r;
}

// Clamps to 20 to 60 degrees and blends in two runs that nearly meet: 20 gives (15, 140, 255), 39
// gives (72, 235, 84), 40 gives (75, 240, 75) and 60 gives (255, 0, 15). The clamp keeps every
// channel within a byte.
Colour TemperatureColour(int t) {
    int b = t - 20;
    b = b < 0 ? 0 : b > 40 ? 40 : b;
    if (b <= 19)
        return {static_cast<uint8_t>(3 * b + 15), static_cast<uint8_t>(5 * b + 140),
                static_cast<uint8_t>(255 - 9 * b)};
    const int d = b - 20;
    return {static_cast<uint8_t>(75 + 9 * d), static_cast<uint8_t>(240 - 12 * d),
            static_cast<uint8_t>(75 - 3 * d)};
}

// The three readout areas; the voltage row only where no bar covers it.
void DrawReadouts(Picture& picture, const Readings& r, bool voltsVisible) {
    char text[32];
    // Each area is blacked out before its text is drawn, since DrawText only touches covered
    // pixels and older digits would show through. The areas stop short of the bars' columns, 28 to
    // 168.
    picture.Fill(2, 2, 27, 44, kBlack);
    for (int i = 0; i < 3; ++i) {
        std::snprintf(text, sizeof(text), "%d\xc2\xb0", r.temps[i]);
        DrawText(picture, text, 2, 15 * i + 12, TemperatureColour(r.temps[i]));
    }
    picture.Fill(170, 2, 212, 44, kBlack);
    for (int i = 0; i < 2; ++i) {
        if (r.fans[i] < 0)
            continue;
        std::snprintf(text, sizeof(text), "%drpm", r.fans[i]);
        DrawText(picture, text, 170, 15 * i + 12, kLabelGrey);
    }
    if (!voltsVisible)
        return;
    // Rows 32 to 44 lie inside the third bar, hence the voltsVisible test above.
    picture.Fill(30, 32, 167, 44, kBlack);
    const struct {
        float value;
        const char* format;
        int x;
    } volts[] = {{r.volts[3], "%.1fv", 30},
                 {r.volts[2], "%.2fv", 65},
                 {r.volts[5], "%.2fv", 100},
                 {r.volts[4], "%.1fv", 135}};
    for (const auto& v : volts) {
        std::snprintf(text, sizeof(text), v.format, static_cast<double>(v.value));
        DrawText(picture, text, v.x, 42, kLabelGrey);
    }
}

// One processor's load bar, with the monitor's segment and marker rules.
struct Bar {
    int top = 0, bottom = 14;
    // Starting from 0 makes the first tick's difference the whole cumulative busy time.
    int64_t prevActive = 0;
    int lit = 1;
    int marker = 1;
    int historySum = 0;
    int history[kHistory] = {};
    int historyIndex = 0;

    // With top 0 and bottom 14 the band is rows 2 to 13: one black row below the top outline, none
    // above the bottom one.
    int BandTop() const { return top + 2; }
    int BandBottom() const { return bottom - 1; }
    // Bars are 15 rows apart, so this holds for the first three; the fourth's band would start at
    // row 47.
    bool SegmentsVisible() const { return BandTop() < kHeight; }

    // The bar's column 0 is window column 28. Segment 0 fills columns 29 to 34, segment 19 fills
    // 162 to 167, with one black column between neighbours.
    void FillSegment(Picture& picture, int i, Colour c) const {
        picture.Fill(28 + 7 * i + 1, BandTop(), 28 + 7 * i + 6, BandBottom(), c);
    }

    // Leaves the marker out; the first Update draws it.
    void Draw(Picture& picture) const {
        picture.Fill(28, top, 168, top, kFrameGrey);
        picture.Fill(28, bottom, 168, bottom, kFrameGrey);
        picture.Fill(28, top, 28, bottom, kFrameGrey);
        picture.Fill(168, top, 168, bottom, kFrameGrey);
        for (int i = 0; i < kSegments; ++i)
            FillSegment(picture, i, i < lit ? LitColour(i) : kUnlitGrey);
    }

    void Update(Picture& picture, int64_t activeTime, double factor) {
        const double product = static_cast<double>(activeTime - prevActive) * factor;
        prevActive = activeTime;
        // The negated test also catches a product that is not a number, and the upper limit is
        // tested before the cast, so the cast only sees values from 0 to below 20.
        const int count = !(product >= 0)        ? 0
                          : product >= kSegments ? kSegments
                                                 : static_cast<int>(product);
        // A steady count puts the marker at the end of the lit part: 10 gives 1 + 69 = 70. A
        // changed count uses the mean of the eight earlier ones, whose sum is at most 160, so m
        // stays within 1 to 140.
        const int m = count == lit ? 1 + static_cast<int>(139.0 * count / 20.0)
                                   : 1 + static_cast<int>(139.0 * historySum / 160.0);
        if (SegmentsVisible()) {
            for (int i = lit; i < count; ++i)
                FillSegment(picture, i, LitColour(i));
            for (int i = count; i < lit; ++i)
                FillSegment(picture, i, kUnlitGrey);
            const int x = marker;
            // Restores what the old marker hid, judged by the new count: outline at 140, gap at
            // multiples of 7, else the segment's shade. Column 36 opens segment 5: 20 * 35 / 139 =
            // 5.03, cut to 5.
            const Colour erased = x == 140     ? kFrameGrey
                                  : x % 7 == 0 ? kBlack
                                  : x >= 7 * count + 1
                                      ? kUnlitGrey
                                      : LitColour(static_cast<int>(20.0 * (x - 1) / 139.0));
            picture.Fill(28 + x, BandTop(), 28 + x, BandBottom(), erased);
            // Drawn after the erasing, because under a steady load both markers share a column and
            // the red must win.
            picture.Fill(28 + m, BandTop(), 28 + m, BandBottom(), kRed);
        }
        lit = count;
        marker = m;
        // Replaces the oldest count in the ring. It follows the marker's computation, so a new
        // count does not enter its own mean. Bars below the window reach this too and keep their
        // state current.
        historySum += count - history[historyIndex];
        history[historyIndex] = count;
        historyIndex = (historyIndex + 1) % kHistory;
    }
};

// /proc/stat, kept open, read from its start and parsed the plain way.
struct ProcStat {
    int fd = -1;
    int64_t microsecondsPerTick = 10000;
    char buffer[256 * 1024];
    int64_t active[kMaxProcessors] = {};

    // Fills active by processor number and returns the last listed number plus one, or 0 when
    // nothing could be read. Slots of processors not listed keep their earlier values.
    int Read() {
        const ssize_t length = pread(fd, buffer, sizeof(buffer) - 1, 0);
        if (length <= 0)
            return 0;
        buffer[length] = 0;
        int count = 0;
        for (const char* line = buffer; line != nullptr; line = std::strchr(line, '\n')) {
            // After the first line, strchr leaves line on a newline, and this steps over it.
            line += *line == '\n';
            // The digit test drops the summary line, which has a space after "cpu".
            if (std::strncmp(line, "cpu", 3) != 0 || line[3] < '0' || line[3] > '9')
                continue;
            char* field;
            const long index = std::strtol(line + 3, &field, 10);
            if (index < 0 || index >= kMaxProcessors)
                continue;
            int64_t busy = 0;
            for (int i = 0; i < 8; ++i) {
                const long long ticks = std::strtoll(field, &field, 10);
                // Leaves out fields 3 and 4, idle and iowait. The fields 100 0 50 800 20 5 5 0
                // give 160 busy ticks, or 1,600,000 microseconds at 100 ticks a second.
                busy += i < 3 || i > 4 ? ticks : 0;
            }
            active[index] = busy * microsecondsPerTick;
            count = static_cast<int>(index) + 1;
        }
        return count;
    }
};

ProcStat gStat;
// Indexed by processor number, like gStat.active.
Bar gBars[kMaxProcessors];

struct Connection {
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    XShmSegmentInfo segment = {};
};

void OpenWindow(Connection& x, Picture& picture) {
    x.display = XOpenDisplay(nullptr);
    if (x.display == nullptr)
        Fail("cannot open the display");
    if (!XShmQueryExtension(x.display))
        Fail("no MIT-SHM");
    const int screen = DefaultScreen(x.display);
    Visual* visual = DefaultVisual(x.display, screen);
    x.window = XCreateSimpleWindow(x.display, RootWindow(x.display, screen), 0, 0, kWidth, kHeight,
                                   0, BlackPixel(x.display, screen), BlackPixel(x.display, screen));
    XStoreName(x.display, x.window, "BP6 CPU Monitor");
    XSelectInput(x.display, x.window, ExposureMask);
    x.gc = XCreateGC(x.display, x.window, 0, nullptr);

    picture.image = XShmCreateImage(x.display, visual, DefaultDepth(x.display, screen), ZPixmap,
                                    nullptr, &x.segment, kWidth, kHeight);
    // Set addresses pixels as 32-bit words, kWidth to a row, which only such an image allows.
    if (picture.image == nullptr || picture.image->bits_per_pixel != 32)
        Fail("needs a 32-bit image");
    x.segment.shmid =
        shmget(IPC_PRIVATE, static_cast<size_t>(picture.image->bytes_per_line) * kHeight,
               IPC_CREAT | 0600);
    x.segment.shmaddr = picture.image->data =
        static_cast<char*>(shmat(x.segment.shmid, nullptr, 0));
    x.segment.readOnly = False;
    if (x.segment.shmaddr == reinterpret_cast<char*>(-1) || !XShmAttach(x.display, &x.segment))
        Fail("cannot share the image");
    // Waits until the server has handled the attach request, so that the segment is not marked for
    // removal before the server holds it.
    XSync(x.display, False);
    // The segment goes once both sides let go of it, however this ends.
    shmctl(x.segment.shmid, IPC_RMID, nullptr);
    picture.pixels = reinterpret_cast<uint32_t*>(picture.image->data);
    // The lowest set bit of a channel's mask is its shift: 0xff0000 gives 16.
    const auto shift = [](unsigned long mask) { return mask != 0 ? __builtin_ctzl(mask) : 0; };
    picture.redShift = shift(visual->red_mask);
    picture.greenShift = shift(visual->green_mask);
    picture.blueShift = shift(visual->blue_mask);
    XMapWindow(x.display, x.window);
}

void PutChanged(Connection& x, Picture& picture) {
    if (picture.left > picture.right)
        return;
    XShmPutImage(x.display, x.window, x.gc, picture.image, picture.left, picture.top, picture.left,
                 picture.top, static_cast<unsigned>(picture.right - picture.left + 1),
                 static_cast<unsigned>(picture.bottom - picture.top + 1), False);
    // The main loop sleeps in poll, which does not send Xlib's buffered requests.
    XFlush(x.display);
    // Marks the band empty for the next tick.
    picture.right = picture.left - 1;
}

// Exposes are served from the image.
void ServeEvents(Connection& x, Picture& picture) {
    while (XPending(x.display) > 0) {
        XEvent event;
        XNextEvent(x.display, &event);
        if (event.type == Expose)
            picture.Changed(event.xexpose.x, event.xexpose.y,
                            event.xexpose.x + event.xexpose.width - 1,
                            event.xexpose.y + event.xexpose.height - 1);
    }
    // One put after the loop covers all pending exposes together with any changed pixels.
    PutChanged(x, picture);
}

} // namespace

int main(int argc, char** argv) {
    const char* mode = "full";
    int option;
    while ((option = getopt(argc, argv, "m:")) != -1) {
        if (option != 'm')
            Fail("usage: floor [-m full|parse|empty] FACE_FILE REPORT_FILE");
        mode = optarg;
    }
    const bool full = std::strcmp(mode, "full") == 0;
    const bool parse = full || std::strcmp(mode, "parse") == 0;
    if (!parse && std::strcmp(mode, "empty") != 0)
        Fail("the mode is full, parse or empty");
    if (argc - optind != 2)
        Fail("usage: floor [-m full|parse|empty] FACE_FILE REPORT_FILE");

    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    // The first pair is the interval and the second the first expiry, which must not be zero or
    // the timer would stay disarmed.
    const itimerspec period = {{0, kTickNanoseconds}, {0, kTickNanoseconds}};
    if (timer < 0 || timerfd_settime(timer, 0, &period, nullptr) != 0)
        Fail("no timer");
    if (parse) {
        gStat.fd = open("/proc/stat", O_RDONLY | O_CLOEXEC);
        if (gStat.fd < 0)
            Fail("cannot open /proc/stat");
        gStat.microsecondsPerTick = 1000000 / sysconf(_SC_CLK_TCK);
    }

    Connection x;
    Picture picture;
    Readings readings;
    int processors = 0;
    if (full) {
        processors = gStat.Read();
        readings = ReadReport(argv[optind + 1]);
        RenderGlyphs(argv[optind]);
        OpenWindow(x, picture);
        // Black packs to 0, so the picture starts out black and later black fills find nothing to
        // change.
        std::memset(picture.pixels, 0, sizeof(uint32_t) * kWidth * kHeight);
        for (int i = 0; i < processors; ++i) {
            // A lone processor gets a bar of 30 rows; several get 15 each, and those starting
            // below the window are not drawn.
            gBars[i].top = processors == 1 ? 0 : 15 * i;
            gBars[i].bottom = processors == 1 ? 29 : 15 * i + 14;
            if (gBars[i].top < kHeight)
                gBars[i].Draw(picture);
        }
        DrawReadouts(picture, readings, processors <= 2);
        // The first expose puts the whole picture.
        picture.right = picture.left - 1;
        // XPending in there also sends the buffered map request, without which no expose would
        // come.
        ServeEvents(x, picture);
    }

    // poll ignores a negative descriptor, so the modes without a window wait on the timer alone
    // and never reach ServeEvents.
    pollfd waits[2] = {{timer, POLLIN, 0}, {full ? ConnectionNumber(x.display) : -1, POLLIN, 0}};
    int64_t lastTime = NowMicroseconds();
    int tickCount = 0;
    for (;;) {
        if (poll(waits, 2, -1) < 0 && errno != EINTR)
            Fail("poll");
        if ((waits[1].revents & POLLIN) != 0)
            ServeEvents(x, picture);
        uint64_t expirations;
        // The read resets the timer. Several expirations missed during a delay come back as one
        // tick, and the measured time below accounts for its length.
        if ((waits[0].revents & POLLIN) == 0 || read(timer, &expirations, sizeof(expirations)) < 0)
            continue;
        if (!parse)
            continue;
        const int count = gStat.Read();
        if (!full)
            continue;
        const int64_t now = NowMicroseconds();
        // Segments per busy microsecond: over 200,000 microseconds, 100,000 busy ones give 10.2,
        // so 10 segments. About 98% load already fills the bar.
        const double factor = 20.408163265306122 / static_cast<double>(now - lastTime);
        lastTime = now;
        // A processor beyond this read's count passes 0, and the resulting difference lights no
        // segment.
        for (int i = 0; i < processors; ++i)
            gBars[i].Update(picture, i < count ? gStat.active[i] : 0, factor);
        if (++tickCount % kTicksPerReadout == 0)
            DrawReadouts(picture, readings, processors <= 2);
        PutChanged(x, picture);
    }
}
