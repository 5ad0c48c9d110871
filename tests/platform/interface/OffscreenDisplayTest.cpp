// The offscreen display as the display thread sees it: events come in order,
// a waiting reader wakes for each, and Interrupt ends the wait for good.
#include <testing/OffscreenBackend.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

using BPrivate::DisplayEvent;
using BPrivate::OffscreenBackend;

namespace {

// Sets only the kind and the window; the other fields keep what the default constructor gives
// them.
DisplayEvent Event(DisplayEvent::Kind kind, uint64 window) {
    DisplayEvent event;
    event.kind = kind;
    event.window = window;
    return event;
}

} // namespace

TEST(OffscreenDisplay, EventsComeInOrderAndWakeAWaitingReader) {
    OffscreenBackend display(300, 200);
    // Rectangle edges are inclusive, so 300 by 200 pixels end at 299 and 199.
    EXPECT_EQ(display.ScreenFrame(), BRect(0, 0, 299, 199));

    display.Inject(Event(DisplayEvent::kCloseRequested, 7));
    display.Inject(Event(DisplayEvent::kWindowMoved, 8));
    DisplayEvent event;
    ASSERT_EQ(display.NextEvent(&event), B_OK);
    EXPECT_EQ(event.kind, DisplayEvent::kCloseRequested);
    EXPECT_EQ(event.window, 7u);
    ASSERT_EQ(display.NextEvent(&event), B_OK);
    EXPECT_EQ(event.kind, DisplayEvent::kWindowMoved);

    // The reader may or may not be waiting yet when the event is injected, and the result must be
    // the same. A failed read becomes kNone, which cannot match the expected kind.
    auto waiting = std::async(std::launch::async, [&display] {
        DisplayEvent next;
        return display.NextEvent(&next) == B_OK ? next.kind : DisplayEvent::kNone;
    });
    display.Inject(Event(DisplayEvent::kScreenChanged, 0));
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(waiting.get(), DisplayEvent::kScreenChanged);
}

TEST(OffscreenDisplay, InterruptEndsTheWaitForGood) {
    OffscreenBackend display(300, 200);
    // The future is declared after the display, so it is destroyed first, and its destructor waits
    // for the thread that still uses the display.
    auto waiting = std::async(std::launch::async, [&display] {
        DisplayEvent next;
        return display.NextEvent(&next);
    });
    display.Interrupt();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(waiting.get(), B_INTERRUPTED);
    DisplayEvent after;
    // No event and no second Interrupt precede this call, so it returns only if the interruption
    // persists.
    EXPECT_EQ(display.NextEvent(&after), B_INTERRUPTED);
}
