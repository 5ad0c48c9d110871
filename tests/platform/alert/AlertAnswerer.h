#ifndef SORVANE_TESTS_ALERT_ANSWERER_H
#define SORVANE_TESTS_ALERT_ANSWERER_H

#include <testing/Alerts.h>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

// Long enough for a loaded machine, short enough that a test which waits in
// vain fails instead of hanging.
inline constexpr bigtime_t kAlertWait = 5000000;

// Answers the alert a test is about to show, from a thread of its own, the
// way a user would: waits (bounded) until exactly one alert is on screen,
// notes what it shows, runs look (if any) while it is open, then clicks the
// button. Empty when no alert appeared.
inline std::future<std::optional<BPrivate::Testing::AlertInfo>>
AnswerAlert(int32 button, std::function<void(const BPrivate::Testing::AlertInfo&)> look = {}) {
    return std::async(std::launch::async,
                      [button, look]() -> std::optional<BPrivate::Testing::AlertInfo> {
                          using namespace BPrivate::Testing;
                          if (!WaitForAlertCount(1, kAlertWait))
                              return std::nullopt;
                          AlertInfo info = OpenAlerts().front();
                          if (look)
                              look(info);
                          ClickAlertButton(info.id, button);
                          return info;
                      });
}

// Runs work on a thread of its own and waits for it, up to timeout
// microseconds; false when it did not finish, in which case the thread is
// left behind so that the test fails instead of hanging.
inline bool FinishesWithin(std::function<void()> work, bigtime_t timeout) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([work = std::move(work), done] {
        work();
        done->set_value();
    }).detach();
    return finished.wait_for(std::chrono::microseconds(timeout)) == std::future_status::ready;
}

#endif // SORVANE_TESTS_ALERT_ANSWERER_H
