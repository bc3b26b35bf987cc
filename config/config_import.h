// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "config/config_tree.h"

namespace ryvorn {

// One line of a CSV import's change list: "FULLNAME PREVIOUS --> NEW" and its property.
struct TConfigChangeLine {
    std::string Text;
    TConfigNodeProperty* Property = nullptr;
};

// A CSV value file taken into the tree, with what it changed: one line per property
// whose value the file changed (in the order of their first change; a property changed
// twice keeps one line with its latest text), the full names that match no property and
// the values that were not taken. The configuration page's import dialog and the command
// line's import both show these.
class TConfigImport {
  public:
    // "FULLNAME PREVIOUS --> NEW" for a property that has just changed.
    static std::string ChangeLine(const TConfigNodePropertyValue& property);

    // Imports the file (or the text) into the tree. EConfigFileError when the file is
    // refused as a whole; the tree is then unchanged.
    void Run(TConfigTree& tree, const std::string& fileName);
    void RunText(TConfigTree& tree, const std::string& text, const std::string& fileName);

    std::vector<TConfigChangeLine> Changes;
    // Full names of the file that match no property.
    std::vector<std::string> Missing;
    // Values of the file that were not taken, as "FULLNAME: reason [text]".
    std::vector<std::string> Errors;

    // The file held nothing to show: no change, no unknown name, no refused value.
    bool NoDifferences() const { return Changes.empty() && Missing.empty() && Errors.empty(); }
    // The unknown names, then the refused values: the dialog's "Errors".
    std::vector<std::string> ErrorLines() const;
    // The changed properties, in change-list order.
    std::vector<TConfigNodeProperty*> ChangedProperties() const;

    static inline const std::string NoDifferencesText = "File contains no differences";

  private:
    template <class Import>
    void Record(TConfigTree& tree, Import import);
};

}  // namespace ryvorn
