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

TShelfWindow::~TShelfWindow() {
    // The views in frames go with the window; those that did not fit are in
    // none.
    for (Place& place : fPlaces) {
        if (place.frame == nullptr)
            delete place.entry.view;
    }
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
    for (const Place& place : fPlaces) {
        if (place.entry.view == nullptr)
            continue;
        const BRect frame = place.entry.view->Frame();
        extents.push_back({std::clamp(frame.right + 1, kMenuWidth, kMaxExtent),
                           std::clamp(frame.bottom + 1, 0.0f, kMaxExtent)});
    }
    // The window shows the replicants that fit in the largest window there
    // can be, in their order. The others stay on the shelf unseen, and show
    // once replicants before them are removed.
    size_t shown = extents.size();
    float width;
    float height;
    for (;; shown--) {
        width = kMinWidth;
        height = kMargin;
        for (size_t i = 0; i < shown; i++) {
            width = std::max(width, extents[i].width + 2 * kMargin);
            height += extents[i].height + kMenuHeight + kMargin;
        }
        if (shown == 0)
            height = kEmptyHeight;
        if (ResizeTo(width - 1, height - 1) == B_OK || shown == 0)
            break;
    }
    const size_t unseen = extents.size() - shown;
    if (unseen != fUnseen && unseen > 0) {
        fprintf(stderr,
                "shelf: %s: %zu of the %zu replicants do not fit on the shelf; they stay on it "
                "unseen\n",
                fShelfPath.c_str(), unseen, extents.size());
    }
    fUnseen = unseen;

    fShelf = new TShelfView(BRect(0, 0, width - 1, height - 1), extents.empty());
    AddChild(fShelf);
    float top = kMargin;
    size_t index = 0;
    for (Place& place : fPlaces) {
        if (place.entry.view == nullptr || index == shown)
            continue;
        const Extent& extent = extents[index++];
        place.frame = new TReplicantFrame(
            BRect(kMargin, top, kMargin + extent.width - 1, top + extent.height + kMenuHeight - 1),
            place.entry.view, extent.height, place.id);
        fShelf->AddChild(place.frame);
        top += extent.height + kMenuHeight + kMargin;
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
    size_t size = 0;
    const status_t status = ShelfFile::Write(fShelfPath, archives, &size);
    if (status == B_OK)
        return;
    // Too large says itself that the shelf is not saved.
    const char* lead = status == B_BAD_VALUE && size > 0 ? "" : "cannot save the shelf: ";
    fprintf(stderr, "shelf: %s: %s%s\n", fShelfPath.c_str(), lead,
            ShelfFile::Failure(status, size).c_str());
}
