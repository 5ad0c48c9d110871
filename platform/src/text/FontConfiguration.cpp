#include "text/FontConfiguration.h"

namespace BPrivate {

namespace {

bool HasCacheFolders(FcConfig* config) {
    FcStrList* folders = FcConfigGetCacheDirs(config);
    if (folders == nullptr)
        return false;
    const bool any = FcStrListNext(folders) != nullptr;
    FcStrListDone(folders);
    return any;
}

} // namespace

FcConfig* LoadFontConfiguration() {
    // FcInitLoadConfigAndFonts also parses every template in fontconfig's
    // folder of optional settings, only to describe them to configuration
    // tools; no match depends on them, and they are a third of its time.
    // Where the configuration does not load or names no cache folder, its
    // own fallbacks apply: it builds them.
    FcConfig* config = FcConfigCreate();
    if (config != nullptr && FcConfigParseAndLoad(config, nullptr, FcTrue) &&
        HasCacheFolders(config) && FcConfigBuildFonts(config))
        return config;
    if (config != nullptr)
        FcConfigDestroy(config);
    return FcInitLoadConfigAndFonts();
}

} // namespace BPrivate
