#ifndef _X11_POSITION_TRACKER_H
#define _X11_POSITION_TRACKER_H

#include <SupportDefs.h>

namespace BPrivate {

// Where one window stands on the root as far as its program knows, and which
// of the root positions the server reports answer the program's own
// configure requests. An answer is not a move: the window's frame keeps the
// float position the program gave. Anything else the server reports is the
// window moved by someone else (the user through the window manager, another
// client) and replaces the frame.
//
// Answers are matched by the request they answer: a request becomes due once
// the server has handled it, that is once an event carries its serial or a
// later one, and it is answered by a report of the position it asked for. A
// window manager may answer with a place of its own choosing (keeping the
// window partly on screen), so its own notice answers the oldest due request
// whatever the position. A request that gets no answer (a manager that says
// nothing about a request that changed nothing) expires, so that it never
// swallows a later move. No Xlib here, so that tests can play any sequence of
// events.
class X11PositionTracker {
public:
    // How long an answer may take: past it the request no longer waits.
    static constexpr bigtime_t kAnswerTime = 1000000;
    static constexpr int32 kRequests = 8;

    // The position the window is created at.
    void Reset(int32 x, int32 y);
    int32 X() const { return fX; }
    int32 Y() const { return fY; }

    // False when the window stands at (x, y) or has last been asked to go
    // there: a request would change nothing, and the server would not answer
    // it. The position counts as asked for from now on when true.
    bool MoveNeeded(int32 x, int32 y);
    // A configure request with this serial (or an earlier one: no later) went
    // to the server for the root position (x, y). A resize asks for the
    // position the window has.
    void Sent(unsigned long serial, int32 x, int32 y, bigtime_t now);

    // The server reports the window at root (x, y) in an event with this
    // serial; byManager when a window manager sent the report itself. True
    // when the window has moved there by anyone's doing but the program's
    // own: its frame is to follow.
    bool Reported(unsigned long serial, int32 x, int32 y, bool byManager, bigtime_t now);

private:
    struct Request {
        unsigned long serial;
        int32 x;
        int32 y;
        bigtime_t sent;
        // The window was seen moved by someone else after this request went
        // out, so its answer, when it comes, moves the window back.
        bool overtaken;
    };

    void Expire(bigtime_t now);
    void Drop(int32 count);

    int32 fX = 0;
    int32 fY = 0;
    Request fRequests[kRequests] = {};
    int32 fCount = 0;
};

} // namespace BPrivate

#endif // _X11_POSITION_TRACKER_H
