// The visual the windows draw with, from the visuals a server offers, and the
// layout pictures are converted to for it.
#include "x11/X11Visuals.h"

#include <gtest/gtest.h>

#include <pixman.h>

#include <vector>

namespace {

using BPrivate::ChooseVisual;
using BPrivate::PixmanFormatOf;
using BPrivate::TakesStorePixels;
using BPrivate::X11VisualChoice;

X11VisualChoice TrueColorVisual(unsigned long id, int depth, int bpp, unsigned long red,
                                unsigned long green, unsigned long blue) {
    return {id, true, depth, bpp, red, green, blue};
}

X11VisualChoice OtherVisual(unsigned long id, int depth, int bpp) {
    return {id, false, depth, bpp, 0, 0, 0};
}

const X11VisualChoice kPacked24 = TrueColorVisual(0x21, 24, 32, 0xff0000, 0xff00, 0xff);
const X11VisualChoice kArgb32 = TrueColorVisual(0x38, 32, 32, 0xff0000, 0xff00, 0xff);
const X11VisualChoice k565 = TrueColorVisual(0x22, 16, 16, 0xf800, 0x7e0, 0x1f);
const X11VisualChoice k555 = TrueColorVisual(0x23, 15, 16, 0x7c00, 0x3e0, 0x1f);
const X11VisualChoice kBgr233 = TrueColorVisual(0x24, 8, 8, 0x7, 0x38, 0xc0);
const X11VisualChoice k30 = TrueColorVisual(0x25, 30, 32, 0x3ff00000, 0xffc00, 0x3ff);
const X11VisualChoice k30Bgr = TrueColorVisual(0x26, 30, 32, 0x3ff, 0xffc00, 0x3ff00000);
const X11VisualChoice kGapped = TrueColorVisual(0x27, 16, 16, 0xf801, 0x7e0, 0x1e);
const X11VisualChoice kPseudo8 = OtherVisual(0x30, 8, 8);
const X11VisualChoice kDirect24 = {0x31, false, 24, 32, 0xff0000, 0xff00, 0xff};

TEST(X11Visuals, TheDefaultVisualWhenItIsTrueColorElseA24BitOneElseTheDeepest) {
    struct Case {
        const char* name;
        std::vector<X11VisualChoice> visuals;
        unsigned long defaultVisual;
        int chosen; // -1: none
    };
    const Case cases[] = {
        {"a 24-bit screen", {kPacked24, kArgb32}, kPacked24.id, 0},
        {"a 16-bit screen that also offers 32-bit visuals", {k565, kArgb32}, k565.id, 0},
        {"a 15-bit screen", {kArgb32, k555}, k555.id, 1},
        {"a 30-bit screen", {k30Bgr, k30, kArgb32}, k30.id, 1},
        {"a PseudoColor screen with 8- and 24-bit TrueColor visuals",
         {kPseudo8, kBgr233, kPacked24},
         kPseudo8.id,
         2},
        {"a PseudoColor screen with an 8-bit TrueColor visual",
         {kPseudo8, kBgr233},
         kPseudo8.id,
         1},
        {"a DirectColor screen with a 16-bit TrueColor visual", {kDirect24, k565}, kDirect24.id, 1},
        {"no TrueColor visual at all",
         {kPseudo8, kDirect24, OtherVisual(0x32, 1, 1)},
         kPseudo8.id,
         -1},
        {"only TrueColor visuals of a layout pixman has not", {kGapped}, kGapped.id, -1},
        {"no visual", {}, 0x21, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseVisual(c.visuals.data(), int(c.visuals.size()), c.defaultVisual), c.chosen);
    }
}

TEST(X11Visuals, PicturesGoToEachLayoutInPixmansFormatForIt) {
    struct Case {
        const char* name;
        X11VisualChoice visual;
        uint32 format;
        bool asTheyAre;
    };
    const Case cases[] = {
        {"24 bits in 32", kPacked24, PIXMAN_x8r8g8b8, true},
        {"32 bits with alpha", kArgb32, PIXMAN_a8r8g8b8, true},
        {"16 bits", k565, PIXMAN_r5g6b5, false},
        {"15 bits", k555, PIXMAN_x1r5g5b5, false},
        {"8 bits, blue on top", kBgr233, PIXMAN_b2g3r3, false},
        {"30 bits", k30, PIXMAN_x2r10g10b10, false},
        {"30 bits, blue on top", k30Bgr, PIXMAN_x2b10g10r10, false},
        {"masks with gaps", kGapped, 0, false},
        {"24 bits a pixel", TrueColorVisual(0x28, 24, 24, 0xff0000, 0xff00, 0xff), 0, false},
        {"green on top", TrueColorVisual(0x29, 16, 16, 0x7e0, 0xf800, 0x1f), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PixmanFormatOf(c.visual), c.format);
        EXPECT_EQ(TakesStorePixels(c.visual), c.asTheyAre);
    }
}

} // namespace
