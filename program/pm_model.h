// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device/observable.h"
#include "program/program_model_tree.h"

namespace ryvorn {

// The program model the Program Builder's views observe: the program, its update state
// and the block clipboard. Every change is announced as a TMVMessage (TPmMessage codes).
class TPmModel : public TObservable {
  public:
    TPmModel();
    ~TPmModel();

    TPmcProgram& Program() { return *Program_; }
    const TPmcProgram& Program() const { return *Program_; }

    // 0 none, 1 building, 2 built. Announced when it changes.
    uint8_t UpdateState() const { return UpdateState_; }
    void SetUpdateState(uint8_t state);

    // Adds a block beside `target` (after it with `after`), or first in `target` when it
    // is a task: a clone of `source`, a clone of the clipboard block, or a new block of
    // `kind`. The new block, or null (no clipboard block, or no task).
    TPmCodeBlock* AddBlock(TProgramModelBase& target, const TPmCodeBlock* source, bool fromClipboard,
                           bool after, TPmKind kind);
    void Copy(TPmCodeBlock& block);
    // Announce the removal, take the block out of its task (jumps to it lose their
    // target) and free it; Cut keeps a clone on the clipboard.
    void Cut(TPmCodeBlock& block);
    void Delete(TPmCodeBlock& block);
    void SetClipboard(std::unique_ptr<TPmCodeBlock> block);
    TPmCodeBlock* Clipboard() const { return Clipboard_.get(); }

    void Select(TPmCodeBlock* block) { Notify(pmmSelect, block); }
    void Open(TPmCodeBlock* block) { Notify(pmmOpen, block); }
    void ViewerEvent(void* data) { Notify(pmmViewerEvent, data); }

    // The object's trimmed title, made unique among the titles of all tasks and blocks
    // (ignoring case) by a blank and the smallest free number; the kind name and a
    // number for an untitled object.
    std::string UniqueTitle(const TProgramModelBase& object) const;
    // Every task and block with its title, each task before its blocks.
    std::vector<std::pair<std::string, TProgramModelBase*>> Titles() const;
    TProgramModelBase* FindByTitle(const std::string& title) const;
    std::vector<std::string> OtherBlockTitles(const TPmCodeBlock& block) const;
    // Every task followed by its blocks, in order.
    std::vector<TProgramModelBase*> Iterate() const;

    // Sets the changed flag and tells the observers. Step and title changes made while the
    // model is being built are not announced.
    void Notify(int code, void* object);

    // What the model shows the user: a message, and a warning (warning icon, OK button).
    // Without a handler both go to the error log.
    std::function<void(const std::string&)> OnShowMessage;
    std::function<void(const std::string&)> OnWarning;
    void ShowMessage(const std::string& text) const;

  private:
    void Remove(TPmCodeBlock& block, bool toClipboard);
    void Warning(const std::string& text) const;

    std::unique_ptr<TPmcProgram> Program_;
    uint8_t UpdateState_ = 0;
    std::unique_ptr<TPmCodeBlock> Clipboard_;
};

// Trims blanks and control characters at both ends.
std::string TrimTitle(const std::string& text);
// Equal ignoring the case of ASCII letters.
bool SameText(const std::string& a, const std::string& b);

}  // namespace ryvorn
