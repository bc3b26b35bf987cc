// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

namespace ryvorn {

// What a subject tells its observers: a code the subject defines and the object it
// concerns (its type follows from the code; may be null).
struct TMVMessage {
    int Code = 0;
    void* Object = nullptr;
};

class TObservable;

class TObserver {
  public:
    virtual void ObservableUpdate(TObservable& subject, const TMVMessage& message) = 0;

  protected:
    ~TObserver() = default;
};

// A subject with an ordered list of observers. A change is announced in two steps: the
// subject sets its changed flag, then notifies; only a notification with the flag set
// reaches the observers, so several changes can be gathered into one announcement.
// Observers run on the caller's thread, in the order they were added; the subject is
// meant for one thread (the main thread), and takes no lock.
class TObservable {
  public:
    TObservable() = default;
    TObservable(const TObservable&) = delete;
    TObservable& operator=(const TObservable&) = delete;

    // Adds an observer once; adding it again changes nothing.
    void AddObserver(TObserver* observer);
    // Safe during a notification: a removed observer is not called afterwards, even by the
    // notification under way.
    void RemoveObserver(TObserver* observer);
    void RemoveAllObservers();
    int ObserverCount() const { return static_cast<int>(Observers_.size()); }

    void SetChanged() { Changed_ = true; }
    void ClearChanged() { Changed_ = false; }
    bool HasChanged() const { return Changed_; }

    // Calls every observer with the message when the changed flag is set, and clears the
    // flag. The flag is cleared before the first observer runs, so a change an observer
    // makes in answer is announced by a notification of its own, not swallowed.
    // Observers added during a notification are first called by the next one.
    void NotifyObservers(const TMVMessage& message);

  protected:
    ~TObservable() = default;

  private:
    std::vector<TObserver*> Observers_;
    bool Changed_ = false;
};

}  // namespace ryvorn
