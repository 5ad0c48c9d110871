#ifndef SHELF_WINDOW_H
#define SHELF_WINDOW_H

#include <Message.h>
#include <Window.h>
#include <image.h>

#include <memory>
#include <string>
#include <vector>

class TReplicantFrame;
class TShelfArrivals;

// One archive on the shelf: the view that came back from it, or none when it
// could not come back and is only kept, and the archive itself, which is
// written back when the view cannot be archived again.
struct ShelfEntry {
    BView* view = nullptr;
    BMessage archive;
    // The key of the host the replicant watches, empty for this machine.
    std::string key;
    // The host has not answered yet: the replicant comes back once it does.
    bool waiting = false;
};

// The shelf: one window that shows its replicants in a grid, as many columns
// as the screen is wide enough for, each with a menu strip ("About" sends the
// replicant B_ABOUT_REQUESTED, "Remove" takes it off the shelf) and, over one
// that watches another host, the host's key. A replicant whose host has not
// answered shows "no answer" until it does and comes back then. Quitting
// archives every replicant again into the shelf file, in the order they
// stand, with the entries that are only kept or still waiting.
class TShelfWindow : public BWindow {
public:
    // The window owns the entries' views from now on. It never makes views
    // itself: replicants come back before it exists, so that nothing a view's
    // construction waits for (an alert's Go()) can run under its lock.
    // The images of replicants that come back later are appended to *images
    // by the time the window quits.
    TShelfWindow(std::string shelfPath, std::vector<ShelfEntry> entries,
                 std::vector<image_id>* images);
    ~TShelfWindow() override;

    bool QuitRequested() override;
    void MessageReceived(BMessage* message) override;

private:
    struct Place {
        int32 id;
        ShelfEntry entry;
        TReplicantFrame* frame = nullptr;
    };

    // Puts every replicant that fits in a frame of its own, in the grid, on
    // a shelf the size of the window, and sizes the window to them; says on
    // standard error how many do not fit.
    void Layout();
    // The place the message names; only one with a view unless waiting
    // ones are asked for.
    Place* Find(const BMessage* message, bool waiting = false);
    // Takes the replicants that came back meanwhile into their places.
    void TakeArrivals();
    void Save();

    std::string fShelfPath;
    std::vector<Place> fPlaces;
    BView* fShelf = nullptr;
    size_t fUnseen = 0; // replicants that did not fit at the last layout
    std::vector<image_id>* fImages;
    std::unique_ptr<TShelfArrivals> fArrivals;
};

#endif // SHELF_WINDOW_H
