/*
 * Exercises load_add_on, get_image_symbol and unload_add_on on the test add-on. A successful load
 * gives an id above zero, which answers symbol lookups until it is unloaded. IsMapped looks at the
 * shared objects really present in the process, so the tests do not rest on status codes alone.
 */
#include <image.h>

#include "ImageTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(Image, LoadedImageAnswersForItsOwnSymbolsByType) {
    image_id image = load_add_on(TEST_ADD_ON);
    ASSERT_GT(image, 0);
    EXPECT_TRUE(IsMapped(TEST_ADD_ON));

    void* answer = nullptr;
    ASSERT_EQ(get_image_symbol(image, "sorvane_test_answer", B_SYMBOL_TYPE_TEXT, &answer), B_OK);
    // The lookup gives an untyped address, so it is cast to the function's real type before the
    // call. The address is good only while the image stays loaded.
    EXPECT_EQ(reinterpret_cast<int (*)()>(answer)(), 42);
    void* counter = nullptr;
    ASSERT_EQ(get_image_symbol(image, "sorvane_test_counter", B_SYMBOL_TYPE_DATA, &counter), B_OK);
    EXPECT_EQ(*static_cast<int*>(counter), 7);
    void* any = nullptr;
    EXPECT_EQ(get_image_symbol(image, "sorvane_test_counter", B_SYMBOL_TYPE_ANY, &any), B_OK);
    EXPECT_EQ(any, counter);

    struct Refusal {
        const char* label;
        const char* name;
        int32 type;
        status_t expected;
    } refusals[] = {
        {"code asked for as data", "sorvane_test_answer", B_SYMBOL_TYPE_DATA, B_BAD_TYPE},
        {"data asked for as code", "sorvane_test_counter", B_SYMBOL_TYPE_TEXT, B_BAD_TYPE},
        {"a name the image lacks", "sorvane_no_such_symbol", B_SYMBOL_TYPE_ANY, B_ENTRY_NOT_FOUND},
        // The image uses the platform library, which defines this.
        {"a symbol of a library the image uses", "load_add_on", B_SYMBOL_TYPE_TEXT,
         B_ENTRY_NOT_FOUND},
        {"a symbol type that does not exist", "sorvane_test_answer", 3, B_BAD_VALUE},
        {"no name", nullptr, B_SYMBOL_TYPE_ANY, B_BAD_VALUE},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.label);
        // Starts at the address of a local variable, which no lookup could return, so finding it
        // unchanged proves that a refusal writes nothing.
        void* location = &image;
        EXPECT_EQ(get_image_symbol(image, refusal.name, refusal.type, &location), refusal.expected);
        EXPECT_EQ(location, &image);
    }

    EXPECT_EQ(unload_add_on(image), B_OK);
    EXPECT_FALSE(IsMapped(TEST_ADD_ON));
    // One unload uses up the id: a second unload and a symbol lookup both refuse the old number.
    EXPECT_EQ(unload_add_on(image), B_BAD_VALUE);
    EXPECT_EQ(get_image_symbol(image, "sorvane_test_answer", B_SYMBOL_TYPE_ANY, &answer),
              B_BAD_VALUE);
}

TEST(Image, EachLoadHasItsOwnIdAndKeepsTheImageUntilItIsUnloaded) {
    image_id first = load_add_on(TEST_ADD_ON);
    image_id second = load_add_on(TEST_ADD_ON);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(unload_add_on(first), B_OK);
    // The second id still holds the image here. The file leaves the process only when the last id
    // is unloaded.
    EXPECT_TRUE(IsMapped(TEST_ADD_ON));
    EXPECT_EQ(unload_add_on(second), B_OK);
    EXPECT_FALSE(IsMapped(TEST_ADD_ON));
}

TEST(Image, LoadTakesAFileNeverALibraryToSearchFor) {
    struct Case {
        const char* label;
        const char* path;
        status_t expected;
    } cases[] = {
        // Found on the library path, but not in the working directory.
        {"a bare library name", "libc.so.6", B_ENTRY_NOT_FOUND},
        {"a missing file", "/nonexistent/libnothing.so", B_ENTRY_NOT_FOUND},
        {"a file that is no image", "/proc/self/status", B_BAD_DATA},
        {"an empty path", "", B_BAD_VALUE},
        {"no path", nullptr, B_BAD_VALUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // On failure load_add_on returns the error code in place of an id, so the result can be
        // compared with a status directly.
        EXPECT_EQ(load_add_on(c.path), c.expected);
    }
}

} // namespace
