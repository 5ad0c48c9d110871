/*
 * Replays scripted window histories against X11PositionTracker, with plain numbers for serials and
 * times and no X server. Requests of the program are recorded with Sent, and each report goes to
 * Reported, whose answer tells whether it is a move to follow or merely the reply to a request.
 * The steps of a case share one tracker, so the verdict on a report depends on the requests and
 * reports before it.
 */
#include "x11/X11PositionTracker.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using BPrivate::X11PositionTracker;

// Just past the limit for a request sent at time 0, which has then expired. Half of it still lies
// within the answer time.
constexpr bigtime_t kLater = X11PositionTracker::kAnswerTime + 1;

// One thing that happens to a window: the program moves or resizes it, or
// the server reports where it stands.
struct Step {
    enum Kind { kMove, kResize, kReport } kind;
    // For a move or resize, the serial of the request sent. For a report, the last request the
    // server had handled when it sent the report, so it can be later than the request being
    // answered.
    unsigned long serial;
    int32 x = 0;
    int32 y = 0;
    // kMove: a request is needed; kReport: the report is a move to follow.
    bool expected = false;
    bool byManager = false;
    bigtime_t at = 0;
};

// With needed false nothing is sent, so the serial goes unused; the table passes 0 there.
Step Move(unsigned long serial, int32 x, int32 y, bool needed = true) {
    return {Step::kMove, serial, x, y, needed};
}
Step Resize(unsigned long serial) {
    return {Step::kResize, serial};
}
Step Report(unsigned long serial, int32 x, int32 y, bool moved, bool byManager = false,
            bigtime_t at = 0) {
    return {Step::kReport, serial, x, y, moved, byManager, at};
}

struct Case {
    const char* name;
    std::vector<Step> steps;
    int32 x, y; // where the window stands at the end
};

TEST(X11PositionTracker, OnlyWhatAnswersNoRequestOfTheProgramIsAMove) {
    // In the first case the resize is recorded at 0,0 and the move at 300,200. Reports 46 and 47
    // match these two and use them up, so report 54 at 500,400 has no request left to answer and
    // is a move.
    const Case cases[] = {
        {"the answers to start-up's resize and move, then another client's move",
         {Resize(46), Move(47, 300, 200), Report(46, 0, 0, false), Report(47, 300, 200, false),
          Report(54, 500, 400, true)},
         500,
         400},
        // The fault this replaces: the second move of start-up got no answer,
        // and the user's move was taken for it.
        {"a second move to the same place sends nothing and waits for nothing",
         {Move(47, 300, 200), Move(0, 300, 200, false), Report(47, 300, 200, false),
          Report(54, 500, 400, true)},
         500,
         400},
        {"answers a manager gives late, with a later serial, for a window it does not frame",
         {Resize(46), Move(47, 300, 200), Report(50, 0, 0, false), Report(50, 300, 200, false),
          Report(55, 500, 400, true, true)},
         500,
         400},
        {"a manager's answer elsewhere than asked keeps the program's frame",
         {Move(48, -32768, 5), Report(48, -54, 5, false, true), Report(60, 300, 300, true, true)},
         300,
         300},
        {"a manager's answer to a resize is not taken for the answer to the move after it",
         {Resize(48), Move(49, -32768, 5), Report(49, 0, 0, false, true),
          Report(50, -54, 5, false, true)},
         -54,
         5},
        {"a report older than the request is a move, and the answer then moves the window back",
         {Move(50, 300, 200), Report(49, 500, 400, true), Report(50, 300, 200, true)},
         300,
         200},
        {"without a manager a report of another place is a move however recent the request",
         {Move(47, 300, 200), Report(47, 500, 400, true)},
         500,
         400},
        {"a request that no one answers expires",
         {Move(47, 300, 200), Report(60, 500, 400, true, true, kLater)},
         500,
         400},
        {"within the answer time a manager's notice answers the request",
         {Move(47, 300, 200), Report(60, 500, 400, false, true, kLater / 2)},
         500,
         400},
        {"the same place reported twice is one move",
         {Report(55, 500, 400, true), Report(56, 500, 400, false)},
         500,
         400},
        {"a move back to where a request waits unanswered is a move",
         {Move(47, 300, 200), Report(55, 500, 400, true), Report(56, 300, 200, true)},
         300,
         200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        X11PositionTracker tracker;
        tracker.Reset(0, 0);
        for (size_t i = 0; i < c.steps.size(); i++) {
            const Step& step = c.steps[i];
            SCOPED_TRACE(testing::Message() << "step " << i + 1);
            switch (step.kind) {
            case Step::kMove:
                // Must already say no while an earlier request for the same place is unanswered,
                // as in the second case, where 300,200 is asked for again before report 47.
                EXPECT_EQ(tracker.MoveNeeded(step.x, step.y), step.expected);
                if (step.expected)
                    tracker.Sent(step.serial, step.x, step.y, step.at);
                break;
            case Step::kResize:
                // A resize leaves the position alone, so the place its answer should report is the
                // one the tracker holds now.
                tracker.Sent(step.serial, tracker.X(), tracker.Y(), step.at);
                break;
            case Step::kReport:
                EXPECT_EQ(tracker.Reported(step.serial, step.x, step.y, step.byManager, step.at),
                          step.expected);
                break;
            }
        }
        // Checked apart from the verdicts, because a report that is no move can still change the
        // position: a manager's answer of -54,5 to a request for -32768,5 returns false, yet X
        // ends at -54.
        EXPECT_EQ(tracker.X(), c.x);
        EXPECT_EQ(tracker.Y(), c.y);
    }
}

// Another client moves the window between the program's MoveNeeded and its
// request: the request still goes out, and its answer brings the window back.
TEST(X11PositionTracker, AMoveBetweenTheAskAndTheSendIsUndoneByTheAnswer) {
    X11PositionTracker tracker;
    tracker.Reset(0, 0);
    ASSERT_TRUE(tracker.MoveNeeded(300, 200));
    // Nothing has been sent yet, so this report cannot be an answer and counts as a move.
    EXPECT_TRUE(tracker.Reported(49, 500, 400, false, 0));
    tracker.Sent(50, 300, 200, 0);
    // The answer matches the request but not the place last reported, 500,400, so the caller must
    // be told to follow it back.
    EXPECT_TRUE(tracker.Reported(50, 300, 200, false, 0));
    EXPECT_EQ(tracker.X(), 300);
}

} // namespace
