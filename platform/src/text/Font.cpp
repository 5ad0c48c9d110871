#include "text/Font.h"

#include "display/DeviceScale.h"
#include "text/FontConfiguration.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace BPrivate {

namespace {

// 10 pixels to the em, the size of the original platform's plain font, at
// device scale 1.
constexpr uint32 kPixelsPerEm = 10;

// Faces with Helvetica's metrics, in order of preference. Wider sans faces
// (DejaVu Sans among them) would push the readouts out of their columns, so
// fontconfig's nearest match is taken only when it is one of these.
constexpr const char* kFamilies[] = {"Liberation Sans", "Nimbus Sans", "Nimbus Sans L"};

bool HasFamily(FcPattern* pattern, const char* family) {
    FcChar8* name;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family)) == 0)
            return true;
    }
    return false;
}

// The file and face index of the regular, upright style of family, if
// fontconfig knows that family.
bool FindFace(FcConfig* config, const char* family, std::string* file, int* index) {
    FontPatternOwner pattern(FcPatternCreate());
    if (pattern == nullptr)
        return false;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern.get(), FC_WIDTH, FC_WIDTH_NORMAL);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());

    FcResult result;
    FontPatternOwner match(FcFontMatch(config, pattern.get(), &result));
    if (match == nullptr || !HasFamily(match.get(), family))
        return false;
    FcChar8* path;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &path) != FcResultMatch)
        return false;
    if (FcPatternGetInteger(match.get(), FC_INDEX, 0, index) != FcResultMatch)
        *index = 0;
    *file = reinterpret_cast<const char*>(path);
    return true;
}

// The file and face index of the first of kFamilies fontconfig knows.
status_t FindDefaultFace(std::string* file, int* index) {
    // Only the lookup needs fontconfig; its configuration and patterns go
    // when it is done.
    FontConfigOwner config(LoadFontConfiguration());
    if (config == nullptr)
        return B_NO_INIT;
    const auto found =
        std::find_if(std::begin(kFamilies), std::end(kFamilies), [&](const char* family) {
            return FindFace(config.get(), family, file, index);
        });
    return found != std::end(kFamilies) ? B_OK : B_ENTRY_NOT_FOUND;
}

const uint8* RowStart(const FT_Bitmap& bitmap, unsigned row) {
    // A negative pitch means the rows are stored bottom-up.
    if (bitmap.pitch >= 0)
        return bitmap.buffer + static_cast<size_t>(row) * bitmap.pitch;
    return bitmap.buffer + static_cast<size_t>(bitmap.rows - 1 - row) * -bitmap.pitch;
}

} // namespace

// The FreeType library and the face stay for the process: glyphs outside
// Latin-1 are rendered from them on first use.
struct Font::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    ~Face() {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

namespace {

std::atomic<bool> sPreloadLater[kMaxDeviceScale];

int32 ScaleSlot(int32 scale) {
    return std::clamp(scale, int32(1), kMaxDeviceScale) - 1;
}

} // namespace

Font& Font::Default(int32 scale) {
    // Never destroyed: window threads may still draw while the process
    // exits.
    static std::once_flag loaded[kMaxDeviceScale];
    static Font* fonts[kMaxDeviceScale];
    const int32 slot = ScaleSlot(scale);
    std::call_once(loaded[slot], [slot] {
        Font* font = new Font(kPixelsPerEm * uint32(slot + 1));
        if (!sPreloadLater[slot].load(std::memory_order_acquire))
            font->PreloadGlyphs();
        fonts[slot] = font;
    });
    return *fonts[slot];
}

void Font::PreloadLater(int32 scale) {
    sPreloadLater[ScaleSlot(scale)].store(true, std::memory_order_release);
}

void Font::PreloadGlyphs() {
    // Numbers and their short units first, which a monitor's first picture
    // shows, then the rest of Latin-1 in order.
    static constexpr char kFirst[] = "0123456789.,-+%: abcdefghijklmnopqrstuvwxyz\xb0";
    for (const char c : kFirst) {
        if (c != '\0')
            PreloadGlyph(uint8(c));
    }
    for (uint32 codePoint = 0; codePoint < kPreloadedCount; ++codePoint)
        PreloadGlyph(codePoint);
}

void Font::PreloadGlyph(uint32 codePoint) {
    // A draw that needs a glyph goes first: the lock would otherwise pass
    // back to the loop glyph after glyph while the draw waits.
    for (int32 drawing = fDrawing.load(); drawing != 0; drawing = fDrawing.load())
        fDrawing.wait(drawing);
    if (!fPreloaded[codePoint].ready.load(std::memory_order_acquire))
        RenderPreloaded(codePoint);
}

void Font::RenderPreloaded(uint32 codePoint) {
    std::lock_guard<std::mutex> lock(fLock);
    Entry& entry = fPreloaded[codePoint];
    if (entry.ready.load(std::memory_order_relaxed))
        return;
    if (fStatus == B_OK)
        Render(codePoint, &entry);
    entry.ready.store(true, std::memory_order_release);
}

Font::Font(uint32 pixelsPerEm) {
    fStatus = Load(pixelsPerEm);
    if (fStatus != B_OK)
        fFace.reset();
}

Font::~Font() = default;

// One lookup serves every scale.
struct Font::Location {
    status_t status = B_NO_INIT;
    std::string file;
    int index = 0;
};

const Font::Location& Font::DefaultLocation() {
    static const Location location = [] {
        Location found;
        found.status = FindDefaultFace(&found.file, &found.index);
        return found;
    }();
    return location;
}

void Font::LookUpDefaultFace() {
    DefaultLocation();
}

status_t Font::Load(uint32 pixelsPerEm) {
    const Location& location = DefaultLocation();
    if (location.status != B_OK)
        return location.status;
    const std::string& file = location.file;
    const int index = location.index;

    fFace = std::make_unique<Face>();
    if (FT_Init_FreeType(&fFace->library) != 0)
        return B_NO_INIT;
    if (FT_New_Face(fFace->library, file.c_str(), index, &fFace->face) != 0)
        return B_BAD_DATA;
    if (FT_Set_Pixel_Sizes(fFace->face, 0, pixelsPerEm) != 0)
        return B_BAD_DATA;

    const FT_Size_Metrics& metrics = fFace->face->size->metrics;
    fAscent = metrics.ascender / 64.0f;
    fDescent = -metrics.descender / 64.0f;
    fLeading = std::max(0.0f, metrics.height / 64.0f - fAscent - fDescent);
    std::strncpy(fFamily, fFace->face->family_name != nullptr ? fFace->face->family_name : "",
                 sizeof(fFamily) - 1);
    return B_OK;
}

status_t Font::Render(uint32 codePoint, Entry* entry) {
    FT_Face face = fFace->face;
    const FT_UInt index = FT_Get_Char_Index(face, codePoint);
    if (index == 0)
        return B_ENTRY_NOT_FOUND;
    // The outline is hinted as for a one-bit display, the strongest fit the
    // face's own instructions make: at 10 pixels it snaps the stems of most
    // digits to whole pixels, so they come out at full coverage, where the
    // lighter anti-aliasing hints leave every pixel of every readout glyph
    // partly covered. It is then rendered anti-aliased, to 8-bit coverage.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0)
        return B_BAD_DATA;
    const FT_GlyphSlot slot = face->glyph;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return B_BAD_DATA;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.width * bitmap.rows != 0)
        return B_BAD_DATA;

    try {
        entry->pixels.resize(static_cast<size_t>(bitmap.width) * bitmap.rows);
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    for (unsigned row = 0; row < bitmap.rows; ++row)
        std::memcpy(entry->pixels.data() + static_cast<size_t>(row) * bitmap.width,
                    RowStart(bitmap, row), bitmap.width);
    entry->bitmap.left = slot->bitmap_left;
    entry->bitmap.top = slot->bitmap_top;
    entry->bitmap.width = static_cast<int32>(bitmap.width);
    entry->bitmap.rows = static_cast<int32>(bitmap.rows);
    entry->bitmap.advance = static_cast<int32>((slot->advance.x + 32) >> 6);
    entry->bitmap.coverage = entry->pixels.empty() ? nullptr : entry->pixels.data();
    entry->present = true;
    return B_OK;
}

const GlyphBitmap* Font::Glyph(uint32 codePoint) {
    if (codePoint < kPreloadedCount) {
        const Entry& entry = fPreloaded[codePoint];
        if (!entry.ready.load(std::memory_order_acquire)) {
            fDrawing.fetch_add(1);
            RenderPreloaded(codePoint);
            fDrawing.fetch_sub(1);
            fDrawing.notify_all();
        }
        return entry.present ? &entry.bitmap : nullptr;
    }
    if (fStatus != B_OK)
        return nullptr;
    std::lock_guard<std::mutex> lock(fLock);
    try {
        auto [slot, inserted] = fOthers.try_emplace(codePoint);
        // A code point the face lacks stays in the cache as absent; one that
        // ran out of memory may be tried again.
        if (inserted && Render(codePoint, &slot->second) == B_NO_MEMORY) {
            fOthers.erase(slot);
            return nullptr;
        }
        return slot->second.present ? &slot->second.bitmap : nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

float Font::StringWidth(const char* utf8) {
    if (utf8 == nullptr)
        return 0;
    int32 width = 0;
    while (*utf8 != '\0') {
        if (const GlyphBitmap* glyph = Glyph(NextCodePoint(utf8)))
            width += glyph->advance;
    }
    return static_cast<float>(width);
}

void Font::GetHeight(float* ascent, float* descent, float* leading) const {
    if (ascent != nullptr)
        *ascent = fAscent;
    if (descent != nullptr)
        *descent = fDescent;
    if (leading != nullptr)
        *leading = fLeading;
}

} // namespace BPrivate
