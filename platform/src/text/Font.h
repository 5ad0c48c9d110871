#ifndef _PRIVATE_TEXT_FONT_H
#define _PRIVATE_TEXT_FONT_H

#include <SupportDefs.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace BPrivate {

struct GlyphBitmap {
    int32 left; // x of the bitmap's first column relative to the pen
    int32 top;  // rows from the bitmap's first row up to the baseline (positive up)
    int32 width, rows;
    int32 advance;         // pen advance in whole pixels (hinted)
    const uint8* coverage; // rows * width bytes, 0 = none, 255 = full; null when empty
};

// The default plain font: a sans face with Helvetica's metrics, 10 pixels to
// the em at device scale 1 and 10·s at scale s, anti-aliased. The face is
// found once, through fontconfig, for every scale, and each glyph is rendered
// once and kept. Latin-1 (which holds every glyph the readouts draw, the
// degree sign included) is rendered when the font loads, so that drawing it
// never allocates and takes no lock; other code points are rendered on first
// use, under a lock. At start-up a thread of its own may render Latin-1
// instead (PreloadLater), so that the first draws need not wait for all of it:
// until that thread is done, a draw renders under the lock any Latin-1 glyph
// it needs that the thread has not reached yet.
class Font {
public:
    // Loaded on first use, once per process and scale (1 to
    // kMaxDeviceScale); metrics and glyphs are in device pixels.
    static Font& Default(int32 scale = 1);
    // Finds the face through fontconfig, as the first load of any scale
    // does, so that start-up can have it found before the scale is known.
    static void LookUpDefaultFace();
    // Before anything draws at this scale: its Latin-1 glyphs are left to
    // PreloadGlyphs, called by a thread of start-up, instead of being
    // rendered before Default hands the font out.
    static void PreloadLater(int32 scale);
    // Renders every Latin-1 glyph not rendered yet.
    void PreloadGlyphs();

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    status_t InitCheck() const { return fStatus; }
    // Cached; nullptr if the face lacks the code point (or did not load).
    const GlyphBitmap* Glyph(uint32 codePoint);
    // The sum of the advances, in pixels, of the glyphs the face has.
    float StringWidth(const char* utf8);
    void GetHeight(float* ascent, float* descent, float* leading) const;
    // The loaded face's family, or "" when none loaded.
    const char* FamilyName() const { return fFamily; }

private:
    struct Face;
    struct Location;
    struct Entry {
        // Set once rendered, or known absent; a Latin-1 entry is written
        // only before that, under fLock.
        std::atomic<bool> ready{false};
        bool present = false;
        GlyphBitmap bitmap = {};
        std::vector<uint8> pixels;
    };
    static constexpr uint32 kPreloadedCount = 256;

    // The default face's file, found once for the process.
    static const Location& DefaultLocation();

    explicit Font(uint32 pixelsPerEm);
    status_t Load(uint32 pixelsPerEm);
    // Renders into entry; on failure it stays absent: B_ENTRY_NOT_FOUND when
    // the face lacks the code point, B_NO_MEMORY, B_BAD_DATA.
    status_t Render(uint32 codePoint, Entry* entry);
    // Renders a Latin-1 glyph unless it is ready.
    void RenderPreloaded(uint32 codePoint);
    // PreloadGlyphs' step: after any draw that renders a glyph of its own.
    void PreloadGlyph(uint32 codePoint);

    status_t fStatus = B_NO_INIT;
    std::unique_ptr<Face> fFace;
    float fAscent = 0, fDescent = 0, fLeading = 0;
    char fFamily[64] = {};
    // Read by any thread without a lock once ready.
    Entry fPreloaded[kPreloadedCount];
    // Draws rendering a Latin-1 glyph of their own, which PreloadGlyphs
    // lets go first.
    std::atomic<int32> fDrawing{0};
    // Guards the face, the Latin-1 entries not ready yet, and the code
    // points past Latin-1, absent ones included so they are not asked for
    // twice. Nodes stay put, so handed-out pointers stay valid.
    std::mutex fLock;
    std::unordered_map<uint32, Entry> fOthers;
};

// Decodes the next code point of UTF-8 text and advances p; malformed bytes
// give U+FFFD, one for each longest run that starts a valid sequence. At the
// terminating NUL it returns 0 and leaves p there.
uint32 NextCodePoint(const char*& p);

} // namespace BPrivate

#endif // _PRIVATE_TEXT_FONT_H
