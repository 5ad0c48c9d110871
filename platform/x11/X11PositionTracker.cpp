#include "x11/X11PositionTracker.h"

#include <algorithm>

namespace BPrivate {

void X11PositionTracker::Reset(int32 x, int32 y) {
    fX = x;
    fY = y;
    fCount = 0;
}

bool X11PositionTracker::MoveNeeded(int32 x, int32 y) {
    if (x == fX && y == fY)
        return false;
    fX = x;
    fY = y;
    return true;
}

void X11PositionTracker::Sent(unsigned long serial, int32 x, int32 y, bigtime_t now) {
    Expire(now);
    if (fCount == kRequests)
        Drop(1);
    // Someone moved the window between the ask and the send: the answer
    // brings it back.
    const bool overtaken = x != fX || y != fY;
    fRequests[fCount++] = Request{serial, x, y, now, overtaken};
}

bool X11PositionTracker::Reported(unsigned long serial, int32 x, int32 y, bool byManager,
                                  bigtime_t now) {
    Expire(now);
    int32 oldestDue = -1;
    int32 answered = -1;
    for (int32 i = 0; i < fCount; i++) {
        if (fRequests[i].serial > serial)
            continue;
        if (oldestDue < 0)
            oldestDue = i;
        if (fRequests[i].x == x && fRequests[i].y == y)
            answered = i;
    }
    if (answered < 0 && byManager)
        answered = oldestDue;
    if (answered >= 0) {
        // The server and a manager handle requests in order, so the answer to
        // one says that every request before it has been answered or never
        // will be.
        const bool overtaken = fRequests[answered].overtaken;
        const bool newest = answered == fCount - 1;
        Drop(answered + 1);
        if (!overtaken) {
            if (newest) {
                fX = x;
                fY = y;
            }
            return false;
        }
    }
    if (x == fX && y == fY)
        return false;
    fX = x;
    fY = y;
    for (int32 i = 0; i < fCount; i++)
        fRequests[i].overtaken = true;
    return true;
}

void X11PositionTracker::Expire(bigtime_t now) {
    int32 expired = 0;
    while (expired < fCount && now - fRequests[expired].sent > kAnswerTime)
        expired++;
    Drop(expired);
}

void X11PositionTracker::Drop(int32 count) {
    std::copy(fRequests + count, fRequests + fCount, fRequests);
    fCount -= count;
}

} // namespace BPrivate
