// A host's way to the monitor: only through the registry of installed images,
// by the signature an archive names, never by a path or a file name.
#include "ImageTestSupport.h"
#include "ReportDevice.h"
#include "ReportText.h"

#include <Archivable.h>
#include <Message.h>
#include <View.h>
#include <image.h>
#include <testing/TestSystem.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

constexpr const char* kSignature = "application/x-vnd.Dravik-Sorvane";

BMessage MonitorArchive(const char* addOn) {
    BMessage archive;
    archive.AddString("class", "TVaxenView");
    archive.AddString("add_on", addOn);
    return archive;
}

// The archive the build makes of a real monitor view for shelves.
BMessage ShippedArchive() {
    std::ifstream file(MONITOR_ARCHIVE, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    BMessage archive;
    EXPECT_EQ(archive.Unflatten(bytes.data(), ssize_t(bytes.size())), B_OK) << MONITOR_ARCHIVE;
    return archive;
}

TEST(ViewImageReconstitution, AnArchiveNamingAnUnregisteredImageOrAPathIsRefused) {
    ReportDevice device(TypicalReport());
    struct Case {
        const char* what;
        std::string addOn;
        status_t status;
    };
    const Case cases[] = {
        {"a signature nothing is registered for", "application/x-vnd.Dravik-Nowhere",
         B_NAME_NOT_FOUND},
        {"the image's own path", VIEW_IMAGE, B_NAME_NOT_FOUND},
        {"the image's file name", VIEW_IMAGE_NAME, B_NAME_NOT_FOUND},
        {"the image's name in the registry's folder",
         std::string("sorvane/add-ons/") + VIEW_IMAGE_NAME, B_NAME_NOT_FOUND},
        {"a path that climbs out", std::string("../lib/") + VIEW_IMAGE_NAME, B_NAME_NOT_FOUND},
        {"an empty signature", "", B_BAD_VALUE},
        // Registered, but for another application whose image has no monitor.
        {"another application's signature", "application/x-vnd.Sorvane-TestAddOn",
         B_ENTRY_NOT_FOUND},
    };
    const bool mappedBefore = IsMapped(VIEW_IMAGE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BMessage archive = MonitorArchive(c.addOn.c_str());
        image_id image = 12345;
        errno = 0;
        EXPECT_EQ(instantiate_object(&archive, &image), nullptr);
        EXPECT_EQ(errno, c.status);
        EXPECT_LT(image, 0);
        EXPECT_EQ(IsMapped(VIEW_IMAGE), mappedBefore);
    }
    // No view was built: nothing read the sensor.
    EXPECT_EQ(device.reads, 0);
}

TEST(ViewImageReconstitution, TheShippedArchiveBringsBackAMonitorFromTheRegisteredImage) {
    BPrivate::Testing::TestSystemScope system;
    // Three processors where the view comes back, whatever the machine that
    // made the archive had: the image uses the platform of this process.
    BPrivate::Testing::SetCpuTrace({{0, 0, 0}});
    ReportDevice device(TypicalReport());

    BMessage archive = ShippedArchive();
    const char* addOn = nullptr;
    ASSERT_EQ(archive.FindString("add_on", &addOn), B_OK);
    EXPECT_STREQ(addOn, kSignature);

    image_id image = -1;
    std::unique_ptr<BArchivable> object(instantiate_object(&archive, &image));
    ASSERT_NE(object, nullptr) << "errno " << errno;
    EXPECT_GT(image, 0);
    EXPECT_TRUE(IsMapped(VIEW_IMAGE));
    // The view came back and read the sensor once.
    EXPECT_EQ(device.reads, 1);

    BView* view = dynamic_cast<BView*>(object.get());
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view->Name(), "Sorvane");
    EXPECT_EQ(view->Frame(), BRect(0, 0, 214, 46));
    EXPECT_EQ(view->Flags(), uint32(B_WILL_DRAW | B_PULSE_NEEDED));
    // The archived bars do not come back (their class has no Instantiate);
    // the view builds its own, one per processor here.
    EXPECT_EQ(view->CountChildren(), 3);

    // Archive is not exported, yet a host reaches it through the view.
    BMessage again;
    ASSERT_EQ(view->Archive(&again, false), B_OK);
    const char* className = nullptr;
    ASSERT_EQ(again.FindString("class", &className), B_OK);
    EXPECT_STREQ(className, "TVaxenView");
    ASSERT_EQ(again.FindString("add_on", &addOn), B_OK);
    EXPECT_STREQ(addOn, kSignature);

    object.reset();
    EXPECT_EQ(unload_add_on(image), B_OK);
}

} // namespace
