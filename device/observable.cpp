// SPDX-License-Identifier: MIT
#include "device/observable.h"

#include <algorithm>

namespace ryvorn {

void TObservable::AddObserver(TObserver* observer) {
    if (observer && std::find(Observers_.begin(), Observers_.end(), observer) == Observers_.end())
        Observers_.push_back(observer);
}

void TObservable::RemoveObserver(TObserver* observer) { std::erase(Observers_, observer); }

void TObservable::RemoveAllObservers() { Observers_.clear(); }

void TObservable::NotifyObservers(const TMVMessage& message) {
    if (!Changed_) return;
    Changed_ = false;
    // Observers may remove themselves or others while they are called: the loop walks a
    // copy and calls only those still listed.
    const std::vector<TObserver*> snapshot = Observers_;
    for (TObserver* observer : snapshot) {
        if (std::find(Observers_.begin(), Observers_.end(), observer) != Observers_.end())
            observer->ObservableUpdate(*this, message);
    }
}

}  // namespace ryvorn
