// SPDX-License-Identifier: MIT
#include "firmware/update_devices.h"

#include <charconv>

namespace ryvorn {

// The whole text must be hexadecimal, with no prefix, blanks or trailing characters; an empty
// text, a text that is not hexadecimal, or a value too large for unsigned long gives an empty
// result. For example "10" parses to 16, matches no case and is returned as "10", leading zeros
// included.
std::string UpdateFamilyName(const std::string& idCodeText) {
    unsigned long id = 0;
    const char* end = idCodeText.data() + idCodeText.size();
    const auto [at, error] = std::from_chars(idCodeText.data(), end, id, 16);
    if (idCodeText.empty() || error != std::errc() || at != end) return {};
    // The case labels are decimal values, compared against the number the hexadecimal text stands
    // for.
    switch (id) {
        case 1283: return "ZEB";
        case 1552: return "TALVRIX";
        case 1553: return "QUEND";
        case 1554: return "BRENWICK";
        case 1557:
        case 1558: return "KEST";
        case 1559: return "KEST3600";
        case 1560: return "KEST II";
        case 1561: return "KEST 4 CHANNEL";
        default: return idCodeText;
    }
}

// image, imageCount and percent are used only for udsUpdating; an unknown state gives an empty
// text.
std::string UpdateStateText(int state, int image, int imageCount, int percent) {
    switch (state) {
        case udsIdle: return "Idle";
        case udsWaiting: return "Waiting";
        case udsUpdating:
            return "Updating image " + std::to_string(image) + "/" + std::to_string(imageCount) + " [" +
                   std::to_string(percent) + "%]";
        case udsUpdated: return "Updated";
        case udsError: return "Error while updating";
        default: return {};
    }
}

int UpdatePercent(std::uint64_t written, std::uint64_t size) {
    // Integer division truncates: 450 of 1000 bytes gives 45, and 999 of 1000 gives 99.
    return size == 0 ? 0 : static_cast<int>(written * 100 / size);
}

void TUpdateDevice::SetState(int state) {
    State = state;
    // Entering udsUpdating always starts from the text of image 1/1 at 0%.
    StateText = UpdateStateText(state, 1, 1, 0);
    ShowsProgress = state == udsUpdating;
    // Leaving the updating state clears the progress, so a later progress bar starts from zero.
    if (!ShowsProgress) Progress = ProgressMax = 0;
}

TUpdateDevice& TUpdateDeviceList::Add(TUpdateDevice device) {
    Devices_.push_back(std::move(device));
    return Devices_.back();
}

// Thanks to the short-circuit, k advances only on checked rows: with rows 0, 2 and 3 checked,
// index 1 gives row 2 and index 3 gives -1.
int TUpdateDeviceList::RowOfChecked(int index) const {
    int k = 0;
    for (int row = 0; row < Count(); ++row)
        if (At(row).Checked && k++ == index) return row;
    return -1;
}

int TUpdateDeviceList::CheckedCount() const {
    int n = 0;
    for (const auto& d : Devices_) n += d.Checked ? 1 : 0;
    return n;
}

std::vector<std::string> TUpdateDeviceList::CheckedAddresses() const {
    std::vector<std::string> out;
    for (const auto& d : Devices_)
        if (d.Checked) out.push_back(d.Address);
    return out;
}

std::vector<std::string> TUpdateDeviceList::Addresses() const {
    std::vector<std::string> out;
    for (const auto& d : Devices_) out.push_back(d.Address);
    return out;
}

}  // namespace ryvorn
