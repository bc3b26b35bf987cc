// SPDX-License-Identifier: MIT
#include "device/observable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ryvorn {
namespace {

class Subject : public TObservable {};

struct Recorder : TObserver {
    Recorder(std::string name, std::vector<std::string>* log) : Name(std::move(name)), Log(log) {}
    std::string Name;
    std::vector<std::string>* Log = nullptr;
    std::function<void()> OnCall;
    void ObservableUpdate(TObservable&, const TMVMessage& m) override {
        Log->push_back(Name + ":" + std::to_string(m.Code));
        if (OnCall) OnCall();
    }
};

TEST(Observable, NotifiesOnlyAfterAChangeInOrderAndOncePerObserver) {
    Subject s;
    std::vector<std::string> log;
    Recorder a("a", &log), b("b", &log);
    s.AddObserver(&a);
    s.AddObserver(&b);
    s.AddObserver(&a);  // no duplicate
    EXPECT_EQ(s.ObserverCount(), 2);

    s.NotifyObservers({1, nullptr});  // nothing changed
    EXPECT_TRUE(log.empty());
    s.SetChanged();
    s.NotifyObservers({2, nullptr});
    EXPECT_FALSE(s.HasChanged());
    s.NotifyObservers({3, nullptr});  // the flag went with the first
    EXPECT_EQ(log, (std::vector<std::string>{"a:2", "b:2"}));
}

TEST(Observable, ObserversRemovedDuringANotificationAreNotCalled) {
    Subject s;
    std::vector<std::string> log;
    Recorder a("a", &log), b("b", &log), c("c", &log);
    // a removes itself and c; b adds a again, which waits for the next notification.
    a.OnCall = [&] {
        s.RemoveObserver(&a);
        s.RemoveObserver(&c);
    };
    b.OnCall = [&] { s.AddObserver(&a); };
    s.AddObserver(&a);
    s.AddObserver(&b);
    s.AddObserver(&c);
    s.SetChanged();
    s.NotifyObservers({7, nullptr});
    EXPECT_EQ(log, (std::vector<std::string>{"a:7", "b:7"}));

    // A change announced from inside a notification reaches everyone still listed.
    log.clear();
    a.OnCall = {};
    b.OnCall = [&] {
        b.OnCall = {};
        s.SetChanged();
        s.NotifyObservers({9, nullptr});
    };
    s.SetChanged();
    s.NotifyObservers({8, nullptr});
    EXPECT_EQ(log, (std::vector<std::string>{"b:8", "b:9", "a:9", "a:8"}));
}

}  // namespace
}  // namespace ryvorn
