// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "device/search_result.h"

namespace ryvorn {

// The line a found device is listed with: the address, " I:" and the id code, " V:" and
// the version (4 upper-case hexadecimal digits each), and " Swad" when its node address
// can be set by software. The serial node is right-aligned in 3 characters ("  5 I:...");
// the UDP address is dotted text.
std::string DeviceLine(const TSearchResult& result, bool serial);

// The address text of a device line: leading blanks trimmed, up to the next blank. The
// right-aligned node of a serial line would otherwise read as an empty address.
std::string DeviceLineAddress(const std::string& line);

// Asked for each new device before it is listed; clearing accept keeps it out.
using TDeviceFilter = std::function<void(uint16_t idCode, uint16_t version, bool& accept)>;

// The two lists of found devices: the source list the search fills and the destination
// list the user moves the chosen devices to. Both stay sorted. A device is listed once:
// a line either list already holds is not offered again, so repeated broadcast replies
// and later search cycles add nothing.
class TDeviceLists {
  public:
    void SetDeviceFilter(TDeviceFilter filter) { Filter_ = std::move(filter); }

    // Lists the device of a result that found one, when its line is new and the filter
    // accepts it; true when it was added to the source list.
    bool Offer(const TSearchResult& result, bool serial);
    bool Holds(const std::string& line) const;

    const std::vector<std::string>& Source() const { return Source_; }
    const std::vector<std::string>& Destination() const { return Destination_; }
    void ClearSource() { Source_.clear(); }

    // Moves the lines at the selected indexes of one list to the other; returns the index
    // to select afterwards in the list moved from: the first selected index (0 when none),
    // clamped to its last line (-1 when it is empty).
    int MoveToDestination(const std::vector<size_t>& selected) {
        return Move(Source_, Destination_, selected);
    }
    int MoveToSource(const std::vector<size_t>& selected) { return Move(Destination_, Source_, selected); }
    // Moves every line and empties the list moved from.
    void MoveAllToDestination() { MoveAll(Source_, Destination_); }
    void MoveAllToSource() { MoveAll(Destination_, Source_); }

  private:
    static void Insert(std::vector<std::string>& list, std::string line);
    static int Move(std::vector<std::string>& from, std::vector<std::string>& to,
                    std::vector<size_t> selected);
    static void MoveAll(std::vector<std::string>& from, std::vector<std::string>& to);

    TDeviceFilter Filter_;
    std::vector<std::string> Source_;
    std::vector<std::string> Destination_;
};

}  // namespace ryvorn
