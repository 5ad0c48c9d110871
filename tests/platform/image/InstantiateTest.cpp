/*
 * Checks that instantiate_object rebuilds an object whose class lives in an add-on image. The
 * archive's add_on string is taken as a signature and looked up in the installed registry, and the
 * class is then sought in the image found there. Success gives the object and an image id that the
 * caller must unload. A refusal gives null, puts the reason in errno and leaves the image
 * unmapped.
 */
#include <Archivable.h>
#include <Message.h>

#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr const char* kSignature = "application/x-vnd.Sorvane-TestAddOn";

// TTestReplicant reads the label in its constructor and writes it back in Archive, so the label
// shows whether an object's state survives the round trip.
BMessage ReplicantArchive(const char* className, const char* addOn) {
    BMessage archive;
    archive.AddString("class", className);
    archive.AddString("label", "kept in the archive");
    archive.AddString("add_on", addOn);
    return archive;
}

TEST(InstantiateFromAddOn, RegisteredImageRebuildsTheObject) {
    BMessage archive = ReplicantArchive("TTestReplicant", kSignature);
    image_id image = B_ERROR;
    std::unique_ptr<BArchivable> object(instantiate_object(&archive, &image));
    ASSERT_NE(object, nullptr);
    EXPECT_GT(image, 0);
    EXPECT_TRUE(IsMapped(TEST_ADD_ON));

    BMessage again;
    ASSERT_EQ(object->Archive(&again, true), B_OK);
    const char* text = nullptr;
    ASSERT_EQ(again.FindString("class", &text), B_OK);
    EXPECT_STREQ(text, "TTestReplicant");
    ASSERT_EQ(again.FindString("label", &text), B_OK);
    EXPECT_STREQ(text, "kept in the archive");

    // The object must go before the image: its destructor is code inside the image, and running it
    // after the unload would jump into unmapped memory.
    object.reset();
    EXPECT_EQ(unload_add_on(image), B_OK);
    EXPECT_FALSE(IsMapped(TEST_ADD_ON));
}

TEST(InstantiateFromAddOn, ArchivesThatDoNotNameARegisteredImageAreRefused) {
    const std::string imageFolder = std::filesystem::path(TEST_ADD_ON).parent_path().string();
    struct Case {
        const char* label;
        std::function<BMessage()> archive;
        status_t expected;
    } cases[] = {
        {"a signature that is not registered",
         [] { return ReplicantArchive("TTestReplicant", "application/x-vnd.Nobody"); },
         B_NAME_NOT_FOUND},
        {"the image's path", [] { return ReplicantArchive("TTestReplicant", TEST_ADD_ON); },
         B_NAME_NOT_FOUND},
        {"the image's file name",
         [] { return ReplicantArchive("TTestReplicant", TEST_ADD_ON_NAME); }, B_NAME_NOT_FOUND},
        {"a path up to the image",
         [] {
             // The joined string is a temporary that lives until the end of the full expression,
             // so its c_str() stays valid throughout the call.
             return ReplicantArchive("TTestReplicant",
                                     (std::string("../../") + TEST_ADD_ON_NAME).c_str());
         },
         B_NAME_NOT_FOUND},
        {"an add_on that is no string",
         [] {
             // Built by hand because ReplicantArchive can only add add_on as a string.
             BMessage archive;
             archive.AddString("class", "TTestReplicant");
             archive.AddInt32("add_on", 1);
             return archive;
         },
         B_BAD_VALUE},
        {"no class",
         [] {
             BMessage archive;
             archive.AddString("add_on", kSignature);
             return archive;
         },
         B_BAD_VALUE},
        {"a class the image does not have",
         [] { return ReplicantArchive("TMissingReplicant", kSignature); }, B_ENTRY_NOT_FOUND},
        // BArchivable::Instantiate is in the platform library the image uses.
        {"a class of a library the image uses",
         [] { return ReplicantArchive("BArchivable", kSignature); }, B_ENTRY_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BMessage archive = c.archive();
        // Starts as a number that could pass for an id, so the check below proves that a refusal
        // overwrites it with a negative value.
        image_id image = 12345;
        // Cleared so that an error left by an earlier row cannot pass for this one's.
        errno = 0;
        EXPECT_EQ(instantiate_object(&archive, &image), nullptr);
        EXPECT_EQ(errno, c.expected);
        EXPECT_LT(image, 0);
        // The last two rows name a registered image and fail only on the class, so for them any
        // load made to search for it must have been undone.
        EXPECT_FALSE(IsMapped(TEST_ADD_ON));
    }
}

TEST(InstantiateFromAddOn, ClassNamesMustBeIdentifiers) {
    // Letters only, so length alone must get it refused. It is a named variable because the table
    // keeps a pointer into it.
    const std::string tooLong(256, 'T');
    const char* names[] = {
        "",
        "TTest Replicant",
        "../TTestReplicant",
        "TTestReplicant<int>",
        "1TTestReplicant",
        "::TTestReplicant",
        "TTestReplicant::",
        "outer::::TTestReplicant",
        "operator new",
        "TTest-Replicant",
        "(anonymous namespace)::TTestReplicant",
        tooLong.c_str(),
    };
    for (const char* name : names) {
        SCOPED_TRACE(std::string("class \"") + name + "\"");
        BMessage archive = ReplicantArchive(name, kSignature);
        errno = 0;
        EXPECT_EQ(instantiate_object(&archive), nullptr);
        // A well-formed class name that the image lacks gives B_ENTRY_NOT_FOUND, so B_BAD_VALUE
        // shows that the name itself was refused.
        EXPECT_EQ(errno, B_BAD_VALUE);
        EXPECT_FALSE(IsMapped(TEST_ADD_ON));
    }
}

} // namespace
