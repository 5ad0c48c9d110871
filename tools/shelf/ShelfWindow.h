#ifndef SHELF_WINDOW_H
#define SHELF_WINDOW_H

#include <Message.h>
#include <Window.h>

#include <string>
#include <vector>

class TReplicantFrame;

// One archive on the shelf: the view that came back from it, or none when it
// could not come back and is only kept, and the archive itself, which is
// written back when the view cannot be archived again.
struct ShelfEntry {
    BView* view = nullptr;
    BMessage archive;
};

// The shelf: one window that shows its replicants one under the other, each
// with a menu strip ("About" sends the replicant B_ABOUT_REQUESTED, "Remove"
// takes it off the shelf). Quitting archives every replicant again into the
// shelf file, in the order they stand, with the entries that are only kept.
class TShelfWindow : public BWindow {
public:
    // The window owns the entries' views from now on. It never makes views
    // itself: replicants come back before it exists, so that nothing a view's
    // construction waits for (an alert's Go()) can run under its lock.
    TShelfWindow(std::string shelfPath, std::vector<ShelfEntry> entries);
    ~TShelfWindow() override;

    bool QuitRequested() override;
    void MessageReceived(BMessage* message) override;

private:
    struct Place {
        int32 id;
        ShelfEntry entry;
        TReplicantFrame* frame = nullptr;
    };

    // Puts every replicant that fits in a frame of its own, one under the
    // other, on a shelf the size of the window, and sizes the window to them;
    // says on standard error how many do not fit.
    void Layout();
    Place* Find(const BMessage* message);
    void Save();

    std::string fShelfPath;
    std::vector<Place> fPlaces;
    BView* fShelf = nullptr;
    size_t fUnseen = 0; // replicants that did not fit at the last layout
};

#endif // SHELF_WINDOW_H
