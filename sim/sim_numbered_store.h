// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <map>
#include <utility>

namespace ryvorn::sim {

// Objects the controller keeps per number (a program per task, a recipe per recipe
// number): a working copy each, and flash slots addressed by the number and a second
// number. A slot never saved loads as an empty object.
template <class Object>
class SimNumberedStore {
  public:
    Object& Working(uint8_t number) { return Working_[number]; }
    const Object* Flash(uint8_t number, uint8_t second) const {
        const auto found = Flash_.find({number, second});
        return found == Flash_.end() ? nullptr : &found->second;
    }
    void Load(uint8_t number, uint8_t second) {
        const Object* slot = Flash(number, second);
        Working_[number] = slot ? *slot : Object{};
    }
    void Save(uint8_t number, uint8_t second) { Flash_[{number, second}] = Working_[number]; }
    void Clear(uint8_t number) { Working_[number] = Object{}; }
    // Forgets every working copy and every slot.
    void ClearAll() {
        Working_.clear();
        Flash_.clear();
    }

  private:
    std::map<uint8_t, Object> Working_;
    std::map<std::pair<uint8_t, uint8_t>, Object> Flash_;
};

}  // namespace ryvorn::sim
