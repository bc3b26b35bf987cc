// SPDX-License-Identifier: MIT
#include "device/device_lines.h"

#include <algorithm>
#include <cstdio>

#include "link/ip_address.h"

namespace ryvorn {

std::string DeviceLine(const TSearchResult& result, bool serial) {
    char codes[32];
    std::snprintf(codes, sizeof codes, " I:%04X V:%04X", result.FoundIdCode, result.FoundVersion);
    std::string line;
    if (serial) {
        char node[16];
        // Right-aligned in three characters, so node 5 gives "  5" and lines sort with blanks
        // ahead of the digits.
        std::snprintf(node, sizeof node, "%3u", static_cast<unsigned>(result.CurrentAddress));
        line = node;
    } else {
        line = AddressToString(result.CurrentAddress);
    }
    line += codes;
    if (result.FoundSwadAvail) line += " Swad";
    return line;
}

std::string DeviceLineAddress(const std::string& line) {
    // Skips the right-alignment blanks: "  5 I:0612 V:0205" gives "5". A line that is blank or
    // empty gives empty text.
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) return {};
    const size_t end = line.find(' ', start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool TDeviceLists::Holds(const std::string& line) const {
    // Binary search holds only because Insert keeps both lists sorted.
    return std::binary_search(Source_.begin(), Source_.end(), line) ||
           std::binary_search(Destination_.begin(), Destination_.end(), line);
}

bool TDeviceLists::Offer(const TSearchResult& result, bool serial) {
    // An id code of 0 means the result found no device.
    if (result.FoundIdCode == 0) return false;
    std::string line = DeviceLine(result, serial);
    // Repeats are rejected before the filter runs, so the filter is asked only about new lines.
    if (Holds(line)) return false;
    bool accept = true;
    if (Filter_) Filter_(result.FoundIdCode, result.FoundVersion, accept);
    if (!accept) return false;
    Insert(Source_, std::move(line));
    return true;
}

void TDeviceLists::Insert(std::vector<std::string>& list, std::string line) {
    // upper_bound keeps the list sorted, and an equal line goes after those already there.
    list.insert(std::upper_bound(list.begin(), list.end(), line), std::move(line));
}

int TDeviceLists::Move(std::vector<std::string>& from, std::vector<std::string>& to,
                       std::vector<size_t> selected) {
    // Sorting and removing duplicates first means each line moves once. Because the indexes are
    // then sorted, any that are out of range sit at the back and are popped off.
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    while (!selected.empty() && selected.back() >= from.size()) selected.pop_back();
    // Taken before any erase. For example, with 5 lines and {3, 4} selected, first is 3; 3 lines
    // remain, so the result is min(3, 2) = 2.
    const size_t first = selected.empty() ? 0 : selected.front();
    // From the last index down, so that the indexes still to move stay valid.
    for (auto at = selected.rbegin(); at != selected.rend(); ++at) {
        Insert(to, std::move(from[*at]));
        from.erase(from.begin() + static_cast<std::ptrdiff_t>(*at));
    }
    if (from.empty()) return -1;
    return static_cast<int>(std::min(first, from.size() - 1));
}

void TDeviceLists::MoveAll(std::vector<std::string>& from, std::vector<std::string>& to) {
    // Each line is inserted separately so the receiving list stays sorted; clear then drops the
    // moved-from strings.
    for (auto& line : from) Insert(to, std::move(line));
    from.clear();
}

}  // namespace ryvorn
