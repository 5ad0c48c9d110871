// A view kept in an archive and rebuilt from it.
#include "OffscreenFixture.h"

#include <Message.h>

#include <cmath>

namespace {

// Compares one view and does not descend, so the caller checks children itself.
void ExpectSameView(const BView* rebuilt, const BView* original) {
    EXPECT_STREQ(rebuilt->Name(), original->Name());
    EXPECT_EQ(rebuilt->Frame(), original->Frame());
    EXPECT_EQ(rebuilt->ResizingMode(), original->ResizingMode());
    EXPECT_EQ(rebuilt->Flags(), original->Flags());
    EXPECT_EQ(rebuilt->ViewColor(), original->ViewColor());
    EXPECT_EQ(rebuilt->HighColor(), original->HighColor());
    EXPECT_EQ(rebuilt->LowColor(), original->LowColor());
}

} // namespace

TEST(ViewArchive, KeepsFrameNameModesColoursAndChildren) {
    // The fractional left edge would expose a frame stored in whole pixels.
    BView parent(BRect(1.5f, 2, 140, 29), "parent", B_FOLLOW_NONE, B_WILL_DRAW | B_PULSE_NEEDED);
    parent.SetViewColor(1, 2, 3, 4);
    parent.SetHighColor(kRed);
    parent.SetLowColor(kBlue);
    // Allocated on the heap because the parent takes it over.
    BView* child = new BView(BRect(0, 0, 9, 9), "child", B_FOLLOW_NONE, B_WILL_DRAW);
    child->SetViewColor(kBlack);
    parent.AddChild(child);

    // A shallow archive must still rebuild the view itself, only without its children.
    for (bool deep : {true, false}) {
        SCOPED_TRACE(deep ? "deep" : "shallow");
        BMessage archive;
        ASSERT_EQ(parent.Archive(&archive, deep), B_OK);
        const char* className = nullptr;
        ASSERT_EQ(archive.FindString("class", &className), B_OK);
        EXPECT_STREQ(className, "BView");

        BArchivable* object = instantiate_object(&archive);
        // The archive is rebuilt through its class name and comes back as a plain BArchivable. The
        // cast gives null for a failed rebuild or another type, and the assertion stops before it
        // is used.
        BView* rebuilt = dynamic_cast<BView*>(object);
        ASSERT_NE(rebuilt, nullptr);
        ExpectSameView(rebuilt, &parent);
        ASSERT_EQ(rebuilt->CountChildren(), deep ? 1 : 0);
        if (deep)
            ExpectSameView(rebuilt->ChildAt(0), child);
        // The rebuilt view has no parent, so the test owns it, and its children with it.
        delete rebuilt;
    }
}

TEST(ViewArchive, MissingOrBrokenFieldsKeepANewViewsValues) {
    BMessage archive;
    // One field has the right type but an unusable value, the other the wrong type. Both must
    // count as absent, which leaves an empty frame and no flags.
    archive.AddRect("_frame", BRect(NAN, 0, 1, 1));
    archive.AddString("_flags", "not a number");
    BView rebuilt(&archive);
    EXPECT_EQ(rebuilt.Frame(), BRect(0, 0, 0, 0));
    EXPECT_EQ(rebuilt.Flags(), 0u);
    EXPECT_EQ(rebuilt.ViewColor(), kWhite);
    EXPECT_EQ(rebuilt.HighColor(), kBlack);
    EXPECT_EQ(rebuilt.Name(), nullptr);
    EXPECT_EQ(rebuilt.CountChildren(), 0);
}

TEST(ViewArchive, AChildOfAnotherKindIsLeftOut) {
    BMessage archive;
    BMessage notAView;
    // Names a class that is not a view, so whatever comes of it cannot join the tree.
    notAView.AddString("class", "BArchivable");
    archive.AddMessage("_views", &notAView);
    BView rebuilt(&archive);
    EXPECT_EQ(rebuilt.CountChildren(), 0);
}
