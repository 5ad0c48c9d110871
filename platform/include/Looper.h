#ifndef _LOOPER_H
#define _LOOPER_H

#include <Handler.h>
#include <OS.h>

#include <atomic>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class BMessage;

namespace BPrivate {
class LooperAccess;
class Waiter;
} // namespace BPrivate

// A message loop. Messages posted from any thread are queued and dispatched
// one batch at a time in the looper's thread, with the looper locked. A
// looper can also run a periodic timer on absolute deadlines, which is what a
// window's pulse is built on. The thread waits in one place for both: a
// message posted and a deadline passed each wake it once.
class BLooper : public BHandler {
public:
    explicit BLooper(const char* name = nullptr);
    virtual ~BLooper();

    // Safe from any thread. The looper keeps its own copy of the message.
    status_t PostMessage(uint32 command);
    status_t PostMessage(BMessage* message);
    status_t PostMessage(BMessage* message, BHandler* handler);

    virtual void DispatchMessage(BMessage* message, BHandler* handler);
    virtual bool QuitRequested();
    // Ends the loop and deletes the looper. From the looper's own thread the
    // loop ends after the current message; from another thread (holding the
    // lock) it waits for the loop to end.
    virtual void Quit();
    // Starts the looper's own thread.
    virtual thread_id Run();

    bool Lock();
    void Unlock();
    // True when the calling thread holds the lock.
    bool IsLocked() const;

    void AddHandler(BHandler* handler);
    bool RemoveHandler(BHandler* handler);
    int32 CountHandlers() const;

    thread_id Thread() const { return fThreadId; }

protected:
    // A timer that fires every period on absolute deadlines: no drift, and a
    // deadline missed while busy is skipped rather than made up in a burst.
    // A period of 0 stops it.
    void SetTimerPeriod(bigtime_t period);
    bigtime_t TimerPeriod() const;
    // Called in the looper's thread, locked, when a deadline has passed.
    virtual void TimerFired();
    // Called in the looper's thread, locked, after each batch of messages
    // and timer events.
    virtual void MessagesDispatched();

    // Runs the loop in the calling thread until the looper quits.
    void Loop();
    // Makes Loop return after the current message, without deleting the looper.
    void EndLoop();
    // True once Quit has been asked for.
    bool IsQuitting() const { return fQuitting.load(); }

private:
    friend class BApplication;
    friend class BPrivate::LooperAccess;
    using QuitReply = std::shared_ptr<std::promise<bool>>;
    struct Entry {
        BMessage* message;
        BHandler* handler;
        // Set for a quit request whose asker waits for the answer.
        QuitReply reply;
    };

    // Asks QuitRequested in the looper's own thread and answers through
    // reply. A looper that is already quitting, or goes away before the
    // request's turn, answers true without being asked.
    void PostQuitRequest(QuitReply reply);
    void Dispatch(Entry& entry);

    void ThreadMain();
    bool OwnsHandler(const BHandler* handler) const;

    std::recursive_mutex fLock;
    std::atomic<std::thread::id> fOwner;
    int32 fLockCount = 0;

    mutable std::mutex fQueueLock;
    std::deque<Entry> fQueue;
    std::unique_ptr<BPrivate::Waiter> fWaiter;
    std::atomic<bigtime_t> fTimerPeriod{0};

    std::vector<BHandler*> fHandlers;
    std::thread fThread;
    std::thread::id fLoopThread;
    thread_id fThreadId = -1;
    std::atomic<bool> fQuitting{false};
    bool fDeleteWhenLoopEnds = false;
};

#endif // _LOOPER_H
