// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "device/ui/view_frame.h"

namespace ryvorn {

class TLabels;

// A page with a PC-side name list: it loads the list from the project data directory when
// it gets a device, saves it when it loses the device, and on a new data directory saves
// it to the old directory and loads it from the new one. The project's load and save do
// the same on demand.
class TNamedViewFrame : public TViewFrame {
    Q_OBJECT

  public:
    using TViewFrame::TViewFrame;

    void SetDevice(TOxSbcDevice* device) override;
    void SetDataDirectory(const std::string& directory) override;
    void LoadData(std::vector<std::string>& warnings) override;
    void SaveData(std::vector<std::string>& warnings) override;

    virtual TLabels& Names() = 0;
    // What was wrong with the last file read, empty when nothing.
    const std::string& NamesProblem() const { return NamesProblem_; }

  protected:
    // After the list was read anew: install it for the formatters, redraw the names.
    virtual void NamesReloaded() = 0;
    // Saves the list; a failure is kept as the problem and returned. An automatic save
    // leaves a file that could not be read whole as it is until a name was edited, so a
    // damaged file is not replaced by what little was read from it.
    std::string SaveNames(bool automatic = true);
    // The operator changed a name.
    void NamesEdited() { KeepFile_ = false; }
    // An automatic load reports a problem itself; an asked-for one leaves it to the caller.
    void LoadNames(bool automatic = true);

  private:
    std::string NamesProblem_;
    bool KeepFile_ = false;
};

}  // namespace ryvorn
