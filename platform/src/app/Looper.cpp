/*
 * Runs a message queue on one thread. Posting copies a message into the queue under fQueueLock and
 * wakes the waiter; the loop takes the whole queue as a batch and dispatches it while holding the
 * looper's own lock, then serves the timer and the end-of-batch hook. The two locks are separate,
 * so posting does not wait for a handler that is still running. Quitting sets fQuitting and lets
 * the loop end by itself; who deletes the looper depends on the thread Quit was called from.
 */
#include <Looper.h>

#include <Message.h>

#include "app/LooperAccess.h"
#include "kernel/Waiter.h"

#include <algorithm>

namespace {

std::atomic<thread_id> sNextThreadId{1};

} // namespace

BLooper::BLooper(const char* name) : BHandler(name), fWaiter(new BPrivate::Waiter) {
    AddHandler(this);
}

BLooper::~BLooper() {
    for (Entry& entry : fQueue) {
        // Whoever waits for an answer must get one; a looper that is going away counts as
        // agreeing.
        if (entry.reply)
            entry.reply->set_value(true);
        delete entry.message;
    }
    for (BHandler* handler : fHandlers)
        handler->fLooper = nullptr;
}

status_t BLooper::PostMessage(uint32 command) {
    BMessage message(command);
    return PostMessage(&message, this);
}

status_t BLooper::PostMessage(BMessage* message) {
    return PostMessage(message, this);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* handler) {
    if (message == nullptr)
        return B_BAD_VALUE;
    if (handler == nullptr)
        handler = this;
    BMessage* copy = new BMessage(*message);
    {
        std::lock_guard<std::mutex> guard(fQueueLock);
        // The handler is stored unchecked. Whether it still belongs to this looper is decided when
        // the message's turn comes.
        fQueue.push_back({copy, handler, nullptr});
    }
    fWaiter->Wake();
    return B_OK;
}

void BLooper::PostQuitRequest(QuitReply reply) {
    {
        std::lock_guard<std::mutex> guard(fQueueLock);
        fQueue.push_back({new BMessage(B_QUIT_REQUESTED), this, std::move(reply)});
    }
    fWaiter->Wake();
}

void BLooper::Dispatch(Entry& entry) {
    if (entry.reply) {
        // Once quitting, the hook is not asked again, but the waiting side still gets its answer.
        const bool agreed = fQuitting || QuitRequested();
        entry.reply->set_value(agreed);
        entry.reply.reset();
        if (agreed && !fQuitting)
            Quit();
    } else if (!fQuitting && OwnsHandler(entry.handler)) {
        // OwnsHandler only compares pointers, so a handler destroyed since the posting is not
        // touched and its message is dropped.
        DispatchMessage(entry.message, entry.handler);
    }
    delete entry.message;
}

void BLooper::DispatchMessage(BMessage* message, BHandler* handler) {
    // Only a quit request addressed to the looper itself ends it; one sent to another handler is
    // delivered like any message.
    if (message->what == B_QUIT_REQUESTED && handler == this) {
        if (QuitRequested())
            Quit();
        return;
    }
    handler->MessageReceived(message);
}

bool BLooper::QuitRequested() {
    return true;
}

void BLooper::Quit() {
    // A looper counts as running when Run started its thread or when Loop was entered directly on
    // the caller's thread.
    const bool running = fThread.joinable() || fLoopThread != std::thread::id();
    if (!running) {
        // Never ran: nothing to stop.
        while (IsLocked())
            Unlock();
        delete this;
        return;
    }
    if (std::this_thread::get_id() == fLoopThread) {
        // The loop notices after the current message and finishes the job.
        fQuitting = true;
        // ThreadMain reads this after Loop returns. Deleting here would pull the looper from under
        // the dispatch in progress.
        fDeleteWhenLoopEnds = true;
        return;
    }
    {
        std::lock_guard<std::mutex> guard(fQueueLock);
        fQuitting = true;
        // This thread joins the loop and deletes the looper itself, so ThreadMain must not.
        fDeleteWhenLoopEnds = false;
    }
    fWaiter->Wake();
    // Let the loop finish the batch it may be waiting to lock for.
    while (IsLocked())
        Unlock();
    if (fThread.joinable())
        fThread.join();
    delete this;
}

thread_id BLooper::Run() {
    if (fThread.joinable())
        return fThreadId;
    fThreadId = sNextThreadId++;
    fThread = std::thread(&BLooper::ThreadMain, this);
    return fThreadId;
}

void BLooper::ThreadMain() {
    Loop();
    if (fDeleteWhenLoopEnds) {
        // A thread cannot join itself, and destroying a std::thread that is still joinable ends
        // the process.
        fThread.detach();
        delete this;
    }
}

bool BLooper::Lock() {
    fLock.lock();
    fOwner = std::this_thread::get_id();
    fLockCount++;
    return true;
}

void BLooper::Unlock() {
    // Locks nest. The owner is cleared at the last unlock and before the mutex is released, or it
    // could wipe out the id of the next owner.
    if (--fLockCount == 0)
        fOwner = std::thread::id();
    fLock.unlock();
}

bool BLooper::IsLocked() const {
    return fOwner.load() == std::this_thread::get_id();
}

void BLooper::AddHandler(BHandler* handler) {
    if (handler == nullptr || OwnsHandler(handler))
        return;
    // A handler belongs to one looper at a time, so adding it here takes it from the other.
    if (handler->fLooper != nullptr && handler->fLooper != this)
        handler->fLooper->RemoveHandler(handler);
    handler->fLooper = this;
    fHandlers.push_back(handler);
}

bool BLooper::RemoveHandler(BHandler* handler) {
    auto found = std::find(fHandlers.begin(), fHandlers.end(), handler);
    // The looper stays its own handler for life, since Dispatch drops messages for handlers not in
    // the list.
    if (found == fHandlers.end() || handler == this)
        return false;
    fHandlers.erase(found);
    handler->fLooper = nullptr;
    // Messages already queued for it are dropped when their turn comes.
    return true;
}

int32 BLooper::CountHandlers() const {
    return static_cast<int32>(fHandlers.size());
}

bool BLooper::OwnsHandler(const BHandler* handler) const {
    return std::find(fHandlers.begin(), fHandlers.end(), handler) != fHandlers.end();
}

void BLooper::SetTimerPeriod(bigtime_t period) {
    // Zero or a negative period stops the timer.
    fTimerPeriod = period > 0 ? period : 0;
    fWaiter->SetTimer(fTimerPeriod);
}

bigtime_t BLooper::TimerPeriod() const {
    return fTimerPeriod;
}

void BLooper::TimerFired() {}

void BLooper::MessagesDispatched() {}

void BLooper::EndLoop() {
    {
        std::lock_guard<std::mutex> guard(fQueueLock);
        fQuitting = true;
    }
    fWaiter->Wake();
}

void BLooper::Loop() {
    fLoopThread = std::this_thread::get_id();
    std::deque<Entry> batch;
    while (!fQuitting) {
        const uint32 events = fWaiter->Wait();
        if (fQuitting)
            break;
        {
            std::lock_guard<std::mutex> queue(fQueueLock);
            // Swapping keeps the queue lock short and lets handlers post: what they post lands in
            // the queue for a later batch.
            batch.swap(fQueue);
        }
        // A deadline that passed just before the timer was stopped is not
        // one to serve.
        const bool timerDue = (events & BPrivate::Waiter::kTimerDue) != 0 && fTimerPeriod > 0;
        // A wake-up with nothing to do takes no lock and calls no hook.
        if (batch.empty() && !timerDue)
            continue;
        Lock();
        // Runs to the end even if an entry makes the looper quit, so that each message is deleted
        // and each waiting reply answered.
        for (Entry& entry : batch)
            Dispatch(entry);
        batch.clear();
        if (timerDue && !fQuitting)
            TimerFired();
        if (!fQuitting)
            MessagesDispatched();
        Unlock();
    }
}

namespace BPrivate {

bool LooperAccess::HasQuitRequest(BLooper* looper) {
    std::lock_guard<std::mutex> guard(looper->fQueueLock);
    for (const BLooper::Entry& entry : looper->fQueue) {
        // Requests that carry a reply, as PostQuitRequest makes them, are not counted.
        if (entry.message->what == B_QUIT_REQUESTED && entry.handler == looper && !entry.reply)
            return true;
    }
    return false;
}

} // namespace BPrivate
