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

// What an empty shelf shows.
class TShelfNote : public BView {
public:
    explicit TShelfNote(BRect frame) : BView(frame, "shelf note", B_FOLLOW_NONE, B_WILL_DRAW) {
        SetViewColor(kShelfColor);
    }

    void Draw(BRect) override {
        SetLowColor(kShelfColor);
        SetHighColor(kTextColor);
        DrawString("Empty. Add a replicant: shelf --add FILE", BPoint(kMargin, 24));
    }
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
            // Deleting the frame deletes the replicant with it.
            RemoveChild(place->frame);
            delete place->frame;
            fPlaces.erase(fPlaces.begin() + (place - fPlaces.data()));
            Layout();
        }
        break;
    default:
        BWindow::MessageReceived(message);
    }
}

void TShelfWindow::Layout() {
    // Views cannot move, so every replicant gets a new frame at its new place.
    for (Place& place : fPlaces) {
        if (place.frame == nullptr)
            continue;
        place.frame->TakeReplicant();
        RemoveChild(place.frame);
        delete place.frame;
        place.frame = nullptr;
    }
    if (fNote != nullptr) {
        RemoveChild(fNote);
        delete fNote;
        fNote = nullptr;
    }

    float top = kMargin;
    float width = kMinWidth;
    int32 shown = 0;
    for (Place& place : fPlaces) {
        BView* replicant = place.entry.view;
        if (replicant == nullptr)
            continue;
        const BRect frame = replicant->Frame();
        const float replicantWidth = std::clamp(frame.right + 1, kMenuWidth, kMaxExtent);
        const float replicantHeight = std::clamp(frame.bottom + 1, 0.0f, kMaxExtent);
        place.frame = new TReplicantFrame(BRect(kMargin, top, kMargin + replicantWidth - 1,
                                                top + replicantHeight + kMenuHeight - 1),
                                          replicant, replicantHeight, place.id);
        AddChild(place.frame);
        shown++;
        top += replicantHeight + kMenuHeight + kMargin;
        width = std::max(width, replicantWidth + 2 * kMargin);
    }
    if (shown == 0) {
        fNote = new TShelfNote(BRect(0, 0, width - 1, kEmptyHeight - 1));
        AddChild(fNote);
        top = kEmptyHeight;
    }
    ResizeTo(width - 1, top - 1);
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
