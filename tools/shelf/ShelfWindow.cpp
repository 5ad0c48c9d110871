#include "ShelfWindow.h"

#include "ReplicantFrame.h"
#include "ShelfArrivals.h"
#include "ShelfFile.h"
#include "ShelfLayout.h"

#include <Application.h>
#include <Screen.h>
#include <StatusText.h>
#include <View.h>

#include <algorithm>
#include <cmath>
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

// The key of the host a replicant watches, in the row over it.
class TKeyLabel : public BView {
public:
    TKeyLabel(BRect frame, const std::string& key)
        : BView(frame, "host key", B_FOLLOW_NONE, B_WILL_DRAW), fKey(key) {
        SetViewColor(kShelfColor);
    }

    void Draw(BRect) override {
        SetLowColor(kShelfColor);
        SetHighColor(kTextColor);
        DrawString(fKey.c_str(), BPoint(0, kKeyBaseline));
    }

private:
    std::string fKey;
};

// The place of a replicant whose host has not answered yet.
class TNoAnswer : public BView {
public:
    explicit TNoAnswer(BRect frame) : BView(frame, "no answer", B_FOLLOW_NONE, B_WILL_DRAW) {
        SetViewColor(kWaitingColor);
    }

    void Draw(BRect) override {
        SetLowColor(kWaitingColor);
        SetHighColor(kWaitingTextColor);
        DrawString("no answer", BPoint(kMargin, std::floor(Bounds().Height() / 2) + 4));
    }
};

// How far a replicant reaches, cut to what a shelf shows.
struct Extent {
    float width;
    float height;
    float key; // the height of its key's row, 0 for this machine's
};

Extent ExtentOf(const ShelfEntry& entry) {
    BRect frame(0, 0, kWaitingWidth - 1, kWaitingHeight - 1);
    if (entry.view != nullptr)
        frame = entry.view->Frame();
    else
        entry.archive.FindRect("_frame", &frame);
    if (!frame.IsValid())
        frame = BRect(0, 0, 0, 0);
    return {std::clamp(frame.right + 1, kMenuWidth, kMaxExtent),
            std::clamp(frame.bottom + 1, 0.0f, kMaxExtent), entry.key.empty() ? 0 : kKeyHeight};
}

// Where the first count extents stand: columns of the widest one's width,
// as many as the screen is wide enough for, rows as high as their highest.
struct Grid {
    float column = 0;
    size_t columns = 1;
    std::vector<float> rowTops;
    std::vector<float> rowKeys;
    float width = kMinWidth;
    float height = kEmptyHeight;
};

Grid GridOf(const std::vector<Extent>& extents, size_t count, float screenWidth) {
    Grid grid;
    if (count == 0)
        return grid;
    for (size_t i = 0; i < count; i++)
        grid.column = std::max(grid.column, extents[i].width);
    const float fit = std::floor((screenWidth - kMargin) / (grid.column + kMargin));
    grid.columns = std::clamp<size_t>(fit >= 1 ? size_t(fit) : 1, 1, count);
    grid.width = std::max(kMinWidth, kMargin + float(grid.columns) * (grid.column + kMargin));
    float top = kMargin;
    for (size_t first = 0; first < count; first += grid.columns) {
        float key = 0;
        float height = 0;
        for (size_t i = first; i < std::min(count, first + grid.columns); i++) {
            key = std::max(key, extents[i].key);
            height = std::max(height, extents[i].height);
        }
        grid.rowTops.push_back(top);
        grid.rowKeys.push_back(key);
        top += key + height + kMenuHeight + kMargin;
    }
    grid.height = top;
    return grid;
}

} // namespace

TShelfWindow::TShelfWindow(std::string shelfPath, std::vector<ShelfEntry> entries,
                           std::vector<image_id>* images)
    : BWindow(BRect(100, 100, 100 + kMinWidth - 1, 100 + kEmptyHeight - 1), "Shelf",
              B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE),
      fShelfPath(std::move(shelfPath)), fImages(images) {
    int32 id = 0;
    std::vector<TShelfArrivals::Waiting> waiting;
    for (ShelfEntry& entry : entries) {
        fPlaces.push_back(Place{++id, std::move(entry)});
        if (fPlaces.back().entry.waiting)
            waiting.push_back({id, size_t(id), fPlaces.back().entry.archive});
    }
    fArrivals = std::make_unique<TShelfArrivals>(fShelfPath, this, std::move(waiting));
    Layout();
}

TShelfWindow::~TShelfWindow() {
    // The images of what came are unloaded by the shelf's host, after every
    // view of them is gone.
    fArrivals->Stop(fImages);
    // The views in frames go with the window; those that did not fit are in
    // none.
    for (Place& place : fPlaces) {
        if (place.frame == nullptr)
            delete place.entry.view;
    }
}

bool TShelfWindow::QuitRequested() {
    // Nothing comes back after this; what came is saved as a view.
    fArrivals->Stop(fImages);
    TakeArrivals();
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
        if (Place* place = Find(message, true)) {
            fArrivals->Forget(place->id);
            // Its frame, with the replicant in it, goes with the old shelf.
            fPlaces.erase(fPlaces.begin() + (place - fPlaces.data()));
            Layout();
        }
        break;
    case kMsgReplicantsArrived:
        TakeArrivals();
        Layout();
        break;
    default:
        BWindow::MessageReceived(message);
    }
}

void TShelfWindow::Layout() {
    // Views can neither move nor grow, so the shelf and the replicants'
    // frames are made anew, and only the replicants carried over.
    for (Place& place : fPlaces) {
        // The stand-in of a replicant that waits is made anew too.
        if (place.frame != nullptr && place.entry.view == nullptr)
            delete place.frame->TakeReplicant();
        else if (place.frame != nullptr)
            place.frame->TakeReplicant();
        place.frame = nullptr;
    }
    if (fShelf != nullptr) {
        RemoveChild(fShelf);
        delete fShelf;
    }

    std::vector<Extent> extents;
    for (const Place& place : fPlaces) {
        if (place.entry.view != nullptr || place.entry.waiting)
            extents.push_back(ExtentOf(place.entry));
    }
    const BScreen screen;
    const float screenWidth = screen.IsValid() ? screen.Frame().Width() + 1 : kMinWidth;
    // The window shows the replicants that fit in the largest window there
    // can be, in their order. The others stay on the shelf unseen, and show
    // once replicants before them are removed.
    size_t shown = extents.size();
    Grid grid;
    for (;; shown--) {
        grid = GridOf(extents, shown, screenWidth);
        if (ResizeTo(grid.width - 1, grid.height - 1) == B_OK || shown == 0)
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

    fShelf = new TShelfView(BRect(0, 0, grid.width - 1, grid.height - 1), extents.empty());
    AddChild(fShelf);
    size_t index = 0;
    for (Place& place : fPlaces) {
        if ((place.entry.view == nullptr && !place.entry.waiting) || index == shown)
            continue;
        const Extent& extent = extents[index];
        const size_t row = index / grid.columns;
        const float left = kMargin + float(index % grid.columns) * (grid.column + kMargin);
        const float top = grid.rowTops[row] + grid.rowKeys[row];
        index++;
        if (!place.entry.key.empty()) {
            fShelf->AddChild(new TKeyLabel(
                BRect(left, top - kKeyHeight, left + grid.column - 1, top - 1), place.entry.key));
        }
        BView* shows = place.entry.view != nullptr
                           ? place.entry.view
                           : new TNoAnswer(BRect(0, 0, extent.width - 1, extent.height - 1));
        place.frame = new TReplicantFrame(
            BRect(left, top, left + extent.width - 1, top + extent.height + kMenuHeight - 1), shows,
            extent.height, place.id);
        fShelf->AddChild(place.frame);
    }
}

TShelfWindow::Place* TShelfWindow::Find(const BMessage* message, bool waiting) {
    int32 id = 0;
    if (message->FindInt32("replicant", &id) != B_OK)
        return nullptr;
    auto found = std::find_if(fPlaces.begin(), fPlaces.end(),
                              [id](const Place& place) { return place.id == id; });
    if (found == fPlaces.end())
        return nullptr;
    return found->entry.view != nullptr || (waiting && found->entry.waiting) ? &*found : nullptr;
}

void TShelfWindow::TakeArrivals() {
    for (const TShelfArrivals::Arrival& arrival : fArrivals->Take()) {
        auto found = std::find_if(fPlaces.begin(), fPlaces.end(), [&](const Place& place) {
            return place.id == arrival.id && place.entry.waiting;
        });
        if (found == fPlaces.end()) {
            // Removed while it came back.
            delete arrival.view;
            continue;
        }
        // The stand-in goes; its frame goes with the shelf at the next
        // layout.
        if (found->frame != nullptr)
            delete found->frame->TakeReplicant();
        found->frame = nullptr;
        if (arrival.view == nullptr && !arrival.kept) {
            fPlaces.erase(found);
            continue;
        }
        found->entry.view = arrival.view;
        found->entry.waiting = false;
    }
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
