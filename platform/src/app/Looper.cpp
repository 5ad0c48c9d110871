#include <Looper.h>

#include <Message.h>

#include <algorithm>

namespace {

std::atomic<thread_id> sNextThreadId{1};

} // namespace

BLooper::BLooper(const char* name) : BHandler(name) {
    AddHandler(this);
}

BLooper::~BLooper() {
    for (Entry& entry : fQueue) {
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
        fQueue.push_back({copy, handler, nullptr});
    }
    fQueueChanged.notify_one();
    return B_OK;
}

void BLooper::PostQuitRequest(QuitReply reply) {
    {
        std::lock_guard<std::mutex> guard(fQueueLock);
        fQueue.push_back({new BMessage(B_QUIT_REQUESTED), this, std::move(reply)});
    }
    fQueueChanged.notify_one();
}

void BLooper::Dispatch(Entry& entry) {
    if (entry.reply) {
        const bool agreed = fQuitting || QuitRequested();
        entry.reply->set_value(agreed);
        entry.reply.reset();
        if (agreed && !fQuitting)
            Quit();
    } else if (!fQuitting && OwnsHandler(entry.handler)) {
        DispatchMessage(entry.message, entry.handler);
    }
    delete entry.message;
}

void BLooper::DispatchMessage(BMessage* message, BHandler* handler) {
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
        fDeleteWhenLoopEnds = true;
        return;
    }
    {
        std::lock_guard<std::mutex> guard(fQueueLock);
        fQuitting = true;
        fDeleteWhenLoopEnds = false;
    }
    fQueueChanged.notify_one();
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
    if (handler->fLooper != nullptr && handler->fLooper != this)
        handler->fLooper->RemoveHandler(handler);
    handler->fLooper = this;
    fHandlers.push_back(handler);
}

bool BLooper::RemoveHandler(BHandler* handler) {
    auto found = std::find(fHandlers.begin(), fHandlers.end(), handler);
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
    {
        std::lock_guard<std::mutex> guard(fQueueLock);
        fTimerPeriod = period > 0 ? period : 0;
        fTimerBase = Clock::now();
        fNextDeadline = fTimerBase + std::chrono::microseconds(fTimerPeriod);
        fTimerChanged = true;
    }
    fQueueChanged.notify_one();
}

bigtime_t BLooper::TimerPeriod() const {
    std::lock_guard<std::mutex> guard(fQueueLock);
    return fTimerPeriod;
}

void BLooper::TimerFired() {}

void BLooper::MessagesDispatched() {}

void BLooper::EndLoop() {
    {
        std::lock_guard<std::mutex> guard(fQueueLock);
        fQuitting = true;
    }
    fQueueChanged.notify_one();
}

void BLooper::Loop() {
    fLoopThread = std::this_thread::get_id();
    std::deque<Entry> batch;
    while (!fQuitting) {
        bool timerDue = false;
        {
            std::unique_lock<std::mutex> queue(fQueueLock);
            auto ready = [this] { return fQuitting || !fQueue.empty() || fTimerChanged; };
            if (fTimerPeriod > 0)
                fQueueChanged.wait_until(queue, fNextDeadline, ready);
            else
                fQueueChanged.wait(queue, ready);
            fTimerChanged = false;
            if (fQuitting)
                break;
            batch.swap(fQueue);
            if (fTimerPeriod > 0) {
                const Clock::time_point now = Clock::now();
                if (now >= fNextDeadline) {
                    timerDue = true;
                    // The next deadline on the grid that is still ahead.
                    const auto period = std::chrono::microseconds(fTimerPeriod);
                    const auto elapsed = now - fTimerBase;
                    fNextDeadline = fTimerBase + (elapsed / period + 1) * period;
                }
            }
            // Woken only to take a new timer period: wait again with it.
            if (batch.empty() && !timerDue)
                continue;
        }
        Lock();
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
