#ifndef SHELF_ARRIVALS_H
#define SHELF_ARRIVALS_H

#include <Looper.h>
#include <Message.h>
#include <image.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class BView;

// What the arrivals thread tells the shelf window: views have come.
enum : uint32 { kMsgReplicantsArrived = 'shAr' };

// The replicants that wait for their host's first answer. A thread of their
// own looks four times a second which hosts have answered, and brings each
// such replicant back from its archive there, never under the window's lock:
// a view's construction may wait (for an alert's answer). The window takes
// what came when told.
class TShelfArrivals {
public:
    struct Waiting {
        int32 id;
        size_t number; // its place on the shelf, for messages
        BMessage archive;
    };
    // A replicant that came back (view), or that did not and is to be kept
    // without a view (kept) or dropped.
    struct Arrival {
        int32 id;
        BView* view = nullptr;
        bool kept = false;
    };

    TShelfArrivals(std::string shelfPath, BLooper* target, std::vector<Waiting> waiting);
    // Stop has run by then; the views that came and were not taken go.
    ~TShelfArrivals();
    TShelfArrivals(const TShelfArrivals&) = delete;
    TShelfArrivals& operator=(const TShelfArrivals&) = delete;

    // What came since the last call; the caller owns the views.
    std::vector<Arrival> Take();
    // The replicant is off the shelf: it is no longer waited for.
    void Forget(int32 id);
    // Ends the thread: nothing comes after this. The images of the views
    // that came are appended to *images, to be unloaded once the views are
    // gone.
    void Stop(std::vector<image_id>* images);

private:
    void Run();

    const std::string fShelfPath;
    BLooper* const fTarget;
    std::mutex fLock;
    std::condition_variable fWake;
    bool fQuit = false;
    std::vector<Waiting> fWaiting;
    std::vector<Arrival> fArrived;
    std::vector<image_id> fImages;
    std::thread fThread;
};

#endif // SHELF_ARRIVALS_H
