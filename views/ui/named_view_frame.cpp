// SPDX-License-Identifier: MIT
#include "views/ui/named_view_frame.h"

#include "base/log.h"
#include "views/name_labels.h"

namespace ryvorn {

// Only a change from a device to none saves, and only a change from none to a device loads; a
// switch from one device straight to another neither saves nor loads. The save must come before
// the base forgets the device.
void TNamedViewFrame::SetDevice(TOxSbcDevice* device) {
    if (Device() && !device) SaveNames(true);
    const bool attach = device && !Device();
    TViewFrame::SetDevice(device);
    if (attach) LoadNames();
}

// The same directory returns at once, so nothing is saved or read again. Saving before the base
// call writes the list into the old directory, which DataDirectory() still gives at that point.
void TNamedViewFrame::SetDataDirectory(const std::string& directory) {
    if (directory == DataDirectory()) return;
    if (Device()) SaveNames(true);
    TViewFrame::SetDataDirectory(directory);
    if (Device()) LoadNames();
}

// An asked-for load: LoadNames(false) reports nothing itself, so its problem, or the missing
// directory, comes back to the caller as a warning.
void TNamedViewFrame::LoadData(std::vector<std::string>& warnings) {
    LoadNames(false);
    if (DataDirectory().empty())
        warnings.push_back("No project data directory is known, the names were not loaded");
    else if (!NamesProblem_.empty())
        warnings.push_back(NamesProblem_);
}

void TNamedViewFrame::SaveData(std::vector<std::string>& warnings) {
    const std::string problem = SaveNames(false);
    if (!problem.empty()) warnings.push_back(problem);
}

// An automatic save is skipped while the last read was incomplete; an asked-for save writes in any
// case and so lifts that hold.
std::string TNamedViewFrame::SaveNames(bool automatic) {
    if (automatic && KeepFile_) return {};
    if (DataDirectory().empty()) {
        // Said only when asked for: an automatic save without a project has nothing to do.
        return automatic ? std::string()
                         : std::string("No project data directory is known, the names were not saved");
    }
    try {
        Names().Save(DataDirectory());
        // The file now matches the list, so later automatic saves go ahead again.
        KeepFile_ = false;
        return {};
    } catch (const std::exception& e) {
        NamesProblem_ = e.what();
        LogDebug(NamesProblem_);
        if (automatic) ReportProblem(NamesProblem_);
        return NamesProblem_;
    }
}

void TNamedViewFrame::LoadNames(bool automatic) {
    // Without a directory the list is emptied and no problem is kept; otherwise the string Load
    // returns is the problem, empty on success.
    NamesProblem_ = DataDirectory().empty() ? std::string() : Names().Load(DataDirectory());
    if (DataDirectory().empty()) Names().Clear();
    KeepFile_ = !NamesProblem_.empty();
    if (KeepFile_) {
        LogDebug(NamesProblem_);
        if (automatic) ReportProblem(NamesProblem_);
    }
    // Called on every path, also after a failed read or a cleared list, so the page always shows
    // what the list now holds.
    NamesReloaded();
}

}  // namespace ryvorn
