// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ryvorn {

// Where a controller of the update window's list stands.
enum TUpdateDeviceState : int { udsIdle = 0, udsWaiting = 1, udsUpdating = 2, udsUpdated = 3, udsError = 4 };

// The family name the update window gives an id code (hexadecimal text): its own table,
// the id code text itself for any other number, empty when the text is not hexadecimal.
std::string UpdateFamilyName(const std::string& idCodeText);

// "Idle", "Waiting", "Updating image 1/3 [45%]", "Updated", "Error while updating".
std::string UpdateStateText(int state, int image = 0, int imageCount = 0, int percent = 0);

// Percent of an image written; 0 while its size is not known (0).
int UpdatePercent(std::uint64_t written, std::uint64_t size);

// One controller of the update window's list.
struct TUpdateDevice {
    std::string Address;  // a station number, or an IPv4 address on UDP
    std::string IdCode;   // hexadecimal text
    std::string Version;
    bool Checked = true;
    int State = udsIdle;
    std::string StateText = UpdateStateText(udsIdle);
    // The progress bar of its "Status" cell while it is updated.
    std::uint32_t Progress = 0;
    std::uint32_t ProgressMax = 0;
    bool ShowsProgress = false;

    // "%s - %s": the address and the family name.
    std::string Caption() const { return Address + " - " + UpdateFamilyName(IdCode); }
    void SetState(int state);
};

// The update window's controllers, in list order.
class TUpdateDeviceList {
  public:
    int Count() const { return static_cast<int>(Devices_.size()); }
    TUpdateDevice& At(int row) { return Devices_.at(static_cast<std::size_t>(row)); }
    const TUpdateDevice& At(int row) const { return Devices_.at(static_cast<std::size_t>(row)); }
    void Clear() { Devices_.clear(); }
    TUpdateDevice& Add(TUpdateDevice device);
    // The row of the index-th checked device (counted over the checked devices only);
    // -1 when there are not that many.
    int RowOfChecked(int index) const;
    int CheckedCount() const;
    // The addresses of the checked devices, in list order.
    std::vector<std::string> CheckedAddresses() const;
    std::vector<std::string> Addresses() const;

  private:
    std::vector<TUpdateDevice> Devices_;
};

}  // namespace ryvorn
