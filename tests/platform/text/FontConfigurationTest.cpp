/*
 * Checks that LoadFontConfiguration leads to the same font choices as fontconfig's own loading.
 * ExpectSameMatches loads a configuration each way, puts one list of names through both and
 * compares the resulting patterns. It runs once with the environment as it stands and twice with
 * FONTCONFIG_FILE naming a temporary file, which has to be set before the configurations are
 * loaded.
 */
#include "text/FontConfiguration.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Follows the order fontconfig asks for: the configuration's substitutions first, then defaults
// for what is still unset, then the match. Gives null if the name does not parse or nothing
// matches; otherwise the caller owns the result.
BPrivate::FontPatternOwner Match(FcConfig* config, const char* name) {
    BPrivate::FontPatternOwner pattern(FcNameParse(reinterpret_cast<const FcChar8*>(name)));
    if (pattern == nullptr)
        return nullptr;
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result;
    return BPrivate::FontPatternOwner(FcFontMatch(config, pattern.get(), &result));
}

std::string Describe(FcPattern* pattern) {
    if (pattern == nullptr)
        return "(none)";
    FcChar8* text = FcNameUnparse(pattern);
    std::string described = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    // FcNameUnparse hands over a heap string, so it is freed once described holds a copy.
    std::free(text);
    return described;
}

// Every name matches to the very pattern fontconfig's own initialisation
// gives: the face, its file and everything the match carries.
void ExpectSameMatches() {
    BPrivate::FontConfigOwner ours(BPrivate::LoadFontConfiguration());
    BPrivate::FontConfigOwner theirs(FcInitLoadConfigAndFonts());
    ASSERT_NE(ours, nullptr);
    ASSERT_NE(theirs, nullptr);
    const char* const names[] = {
        "Liberation Sans:weight=80:slant=0:width=100:scalable=true",
        "Nimbus Sans:weight=80:slant=0:width=100:scalable=true",
        "Nimbus Sans L",
        "sans-serif",
        "serif",
        "monospace",
        "Helvetica",
        "Arial:bold",
        "Times:italic",
        "DejaVu Sans:pixelsize=10",
        "a family nobody has",
        ":lang=ja",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        BPrivate::FontPatternOwner a = Match(ours.get(), name);
        BPrivate::FontPatternOwner b = Match(theirs.get(), name);
        // Two nulls count as agreement. A single null stops here, so FcPatternEqual below gets two
        // real patterns.
        ASSERT_EQ(a == nullptr, b == nullptr);
        if (a != nullptr) {
            EXPECT_TRUE(FcPatternEqual(a.get(), b.get())) << Describe(a.get()) << "\nagainst\n"
                                                          << Describe(b.get());
        }
    }
}

TEST(FontConfiguration, MatchesAsFontconfigsOwnInitialisation) {
    ExpectSameMatches();
}

// A configuration fontconfig cannot use, or one without a cache folder,
// takes its own fallbacks.
class OtherConfiguration : public testing::Test {
protected:
    void Use(const char* text) {
        char path[] = "/tmp/font-configuration-XXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        fPath = path;
        ASSERT_EQ(write(fd, text, std::char_traits<char>::length(text)),
                  ssize_t(std::char_traits<char>::length(text)));
        close(fd);
        // The value is copied into fPrevious before setenv, which may invalidate the pointer from
        // getenv. fHadPrevious keeps a variable that was unset apart from one that was empty.
        const char* previous = std::getenv("FONTCONFIG_FILE");
        fHadPrevious = previous != nullptr;
        if (fHadPrevious)
            fPrevious = previous;
        setenv("FONTCONFIG_FILE", fPath.c_str(), 1);
    }

    void TearDown() override {
        if (fHadPrevious)
            setenv("FONTCONFIG_FILE", fPrevious.c_str(), 1);
        else
            unsetenv("FONTCONFIG_FILE");
        if (!fPath.empty())
            std::remove(fPath.c_str());
    }

private:
    std::string fPath;
    std::string fPrevious;
    bool fHadPrevious = false;
};

TEST_F(OtherConfiguration, ThatDoesNotParse) {
    // Neither element is closed, so the XML parser rejects the file.
    Use("<fontconfig><dir>");
    ExpectSameMatches();
}

TEST_F(OtherConfiguration, WithoutACacheFolder) {
    // Well-formed and with a font folder, but with no cachedir element.
    Use("<?xml version=\"1.0\"?>\n<fontconfig><dir>/usr/share/fonts</dir></fontconfig>\n");
    ExpectSameMatches();
}

} // namespace
