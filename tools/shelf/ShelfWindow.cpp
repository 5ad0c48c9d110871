#include "ShelfWindow.h"

#include "ReplicantFrame.h"
#include "ShelfFile.h"
#include "ShelfLayout.h"

#include <Application.h>
#include <StatusText.h>
#include <View.h>

#include <algorithm>
#include <cstdio>

using namespace ShelfLayout;

namespace {

// The shelf's background, behind the replicants' frames; with no replicant
// on it, it says how to add one.
class TShelfView : public BView {
public:
    TShelfView(BRect frame, bool empty)
        : BView(frame, "shelf", B_FOLLOW_NONE, B_WILL_DRAW), fEmpty(empty) {
        SetViewColor(kShelfColor);
    }

    void Draw(BRect) override {
        if (!fEmpty)
            return;
        SetLowColor(kShelfColor);
        SetHighColor(kTextColor);
        DrawString("Empty. Add a replicant: shelf --add FILE", BPoint(kMargin, 24));
    }

private:
    bool fEmpty;
};

} // namespace

TShelfWindow::TShelfWindow(std::string shelfPath, std::vector<ShelfEntry> entries)
    : BWindow(BRect(100, 100, 100 + kMinWidth - 1, 100 + kEmptyHeight - 1), "Shelf",
              B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE),
      fShelfPath(std::move(shelfPath)) {
    int32 id = 0;
    for (ShelfEntry& entry : entries)
        fPlaces.push_back(Place{++id, std::move(entry)});
    Layout();
}

bool TShelfWindow::QuitRequested() {
    Save();
    be_app->PostMessage(B_QUIT_REQUESTED);
    return true;
}

void TShelfWindow::MessageReceived(BMessage* message) {
    switch (message->what) {
    case kMsgAboutReplicant:
        if (Place* place = Find(message)) {
            BMessage about(B_ABOUT_REQUESTED);
            PostMessage(&about, place->entry.view);
        }
        break;
    case kMsgRemoveReplicant:
        if (Place* place = Find(message)) {
            // Its frame, with the replicant in it, goes with the old shelf.
            fPlaces.erase(fPlaces.begin() + (place - fPlaces.data()));
            Layout();
        }
        break;
    default:
        BWindow::MessageReceived(message);
    }
}

void TShelfWindow::Layout() {
    // Views can neither move nor grow, so the shelf and the replicants'
    // frames are made anew, and only the replicants carried over.
    for (Place& place : fPlaces) {
        if (place.frame != nullptr)
            place.frame->TakeReplicant();
        place.frame = nullptr;
    }
    if (fShelf != nullptr) {
        RemoveChild(fShelf);
        delete fShelf;
    }

    struct Extent {
        float width;
        float height;
    };
    std::vector<Extent> extents;
    float width = kMinWidth;
    float height = kMargin;
    for (const Place& place : fPlaces) {
        if (place.entry.view == nullptr)
            continue;
        const BRect frame = place.entry.view->Frame();
        const Extent extent = {std::clamp(frame.right + 1, kMenuWidth, kMaxExtent),
                               std::clamp(frame.bottom + 1, 0.0f, kMaxExtent)};
        extents.push_back(extent);
        width = std::max(width, extent.width + 2 * kMargin);
        height += extent.height + kMenuHeight + kMargin;
    }
    if (extents.empty())
        height = kEmptyHeight;

    ResizeTo(width - 1, height - 1);
    fShelf = new TShelfView(BRect(0, 0, width - 1, height - 1), extents.empty());
    AddChild(fShelf);
    float top = kMargin;
    auto extent = extents.begin();
    for (Place& place : fPlaces) {
        if (place.entry.view == nullptr)
            continue;
        place.frame = new TReplicantFrame(BRect(kMargin, top, kMargin + extent->width - 1,
                                                top + extent->height + kMenuHeight - 1),
                                          place.entry.view, extent->height, place.id);
        fShelf->AddChild(place.frame);
        top += extent->height + kMenuHeight + kMargin;
        ++extent;
    }
}

TShelfWindow::Place* TShelfWindow::Find(const BMessage* message) {
    int32 id = 0;
    if (message->FindInt32("replicant", &id) != B_OK)
        return nullptr;
    auto found = std::find_if(fPlaces.begin(), fPlaces.end(),
                              [id](const Place& place) { return place.id == id; });
    return found != fPlaces.end() && found->entry.view != nullptr ? &*found : nullptr;
}

void TShelfWindow::Save() {
    std::vector<BMessage> archives;
    for (const Place& place : fPlaces) {
        BMessage archive;
        const bool archived =
            place.entry.view != nullptr && place.entry.view->Archive(&archive, true) == B_OK;
        archives.push_back(archived ? archive : place.entry.archive);
    }
    if (const status_t status = ShelfFile::Write(fShelfPath, archives); status != B_OK) {
        fprintf(stderr, "shelf: %s: cannot save the shelf: %s\n", fShelfPath.c_str(),
                status_text(status));
    }
}
