// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace ryvorn {

class TOrgChartNode;
class TPmModel;
class TZimraProgram;

// Builds a program model from a program document and writes a model back into one.
class TProgramModelHelper {
  public:
    explicit TProgramModelHelper(TOrgChartNode* chart = nullptr) : Chart_(chart) {}

    // With a folder: the document is cleared and read from the folder's task files first
    // (EProgramFileError for a corrupt one). Then the model is rebuilt from the document:
    // its steps split into blocks, every object titled, the jump blocks pointed at
    // their targets.
    void Load(const std::string& folder, TPmModel& model, TZimraProgram& document);
    // Writes the model into the document (every block with its markers, every jump's
    // target number from its target block, the steps' lines renumbered) and the document
    // into the folder, created with its parents; std::runtime_error when that fails.
    void Save(const std::string& folder, TPmModel& model, TZimraProgram& document);

  private:
    [[maybe_unused]] TOrgChartNode* Chart_;
};

}  // namespace ryvorn
