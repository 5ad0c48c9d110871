/*
 * Brings waiting replicants back on a thread of its own and tells the target looper when some
 * came. Entries move from fWaiting through Reconstitute to fArrived, which Take empties; fLock
 * guards both lists and fQuit. Stop has to run before destruction: it joins the thread and hands
 * over the images, while the destructor only deletes views nobody took.
 */
#include "ShelfArrivals.h"

#include "ShelfReplicant.h"

#include <ArchivedMachine.h>
#include <View.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

constexpr auto kLookPeriod = std::chrono::milliseconds(250);

} // namespace

TShelfArrivals::TShelfArrivals(std::string shelfPath, BLooper* target, std::vector<Waiting> waiting)
    : fShelfPath(std::move(shelfPath)), fTarget(target), fWaiting(std::move(waiting)) {
    // Without a thread Stop still works, as it joins only a joinable one.
    if (!fWaiting.empty())
        fThread = std::thread(&TShelfArrivals::Run, this);
}

TShelfArrivals::~TShelfArrivals() {
    // Stop has handed the images on.
    for (const Arrival& arrival : fArrived)
        delete arrival.view;
}

std::vector<TShelfArrivals::Arrival> TShelfArrivals::Take() {
    std::lock_guard<std::mutex> guard(fLock);
    return std::exchange(fArrived, {});
}

// An entry whose view is already being built has left fWaiting, so its arrival still comes out of
// Take.
void TShelfArrivals::Forget(int32 id) {
    std::lock_guard<std::mutex> guard(fLock);
    fWaiting.erase(std::remove_if(fWaiting.begin(), fWaiting.end(),
                                  [id](const Waiting& waiting) { return waiting.id == id; }),
                   fWaiting.end());
}

void TShelfArrivals::Stop(std::vector<image_id>* images) {
    {
        std::lock_guard<std::mutex> guard(fLock);
        fQuit = true;
    }
    fWake.notify_all();
    if (fThread.joinable())
        fThread.join();
    images->insert(images->end(), fImages.begin(), fImages.end());
    fImages.clear();
}

void TShelfArrivals::Run() {
    std::unique_lock<std::mutex> guard(fLock);
    while (!fQuit && !fWaiting.empty()) {
        fWake.wait_for(guard, kLookPeriod, [this] { return fQuit; });
        bool came = false;
        // After an erase the next entry stands at i, so i stays. The bound is read anew each time,
        // as Forget may shorten the list during a construction.
        for (size_t i = 0; !fQuit && i < fWaiting.size();) {
            if (wait_for_archived_machine(&fWaiting[i].archive, 0) != B_OK) {
                i++;
                continue;
            }
            Waiting waiting = std::move(fWaiting[i]);
            fWaiting.erase(fWaiting.begin() + std::ptrdiff_t(i));
            // The construction runs without the lock, so that the window can
            // take what came and forget what it removed meanwhile.
            guard.unlock();
            ShelfEntry entry;
            entry.archive = waiting.archive;
            std::vector<image_id> images;
            const bool kept = Reconstitute(fShelfPath, waiting.number, &entry, &images);
            guard.lock();
            fImages.insert(fImages.end(), images.begin(), images.end());
            fArrived.push_back(Arrival{waiting.id, entry.view, kept});
            came = true;
        }
        // One message covers the whole pass, since Take returns everything at once.
        if (came)
            fTarget->PostMessage(kMsgReplicantsArrived);
    }
}
