// SPDX-License-Identifier: MIT
#include "program/pm_model.h"

#include <cctype>
#include <exception>

#include "base/error_log.h"
#include "program/format_text.h"

namespace ryvorn {

// Every byte up to the blank, control characters included, is stripped from both ends; an
// all-blank title becomes empty.
std::string TrimTitle(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
    return text.substr(first, last - first);
}

bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        // Only ASCII letters compare without regard to case; a byte above 127 must match exactly.
        if (x != y && (x > 127 || y > 127 || std::tolower(x) != std::tolower(y))) return false;
    }
    return true;
}

TPmModel::TPmModel() : Program_(std::make_unique<TPmcProgram>(this)) {}

TPmModel::~TPmModel() {
    Clipboard_.reset();
    Program_->Clear();
}

void TPmModel::SetUpdateState(uint8_t state) {
    // Setting the current state again sends no notification.
    if (state == UpdateState_) return;
    UpdateState_ = state;
    Notify(pmmUpdateState, nullptr);
}

void TPmModel::Notify(int code, void* object) {
    // While the update state is 1 only plain change notices are dropped; every other code still
    // reaches the observers.
    if (code == pmmChanged && UpdateState_ == 1) return;
    SetChanged();
    NotifyObservers({code, object});
}

void TPmModel::ShowMessage(const std::string& text) const {
    if (OnShowMessage)
        OnShowMessage(text);
    else
        WriteToErrLog(text);
}

void TPmModel::Warning(const std::string& text) const {
    if (OnWarning)
        OnWarning(text);
    else
        WriteToErrLog(text);
}

TPmCodeBlock* TPmModel::AddBlock(TProgramModelBase& target, const TPmCodeBlock* source, bool fromClipboard,
                                 bool after, TPmKind kind) {
    TPmcTask* task = nullptr;
    int position = 0;
    // A task takes the block at its front; a block takes it at its own index, or just behind it
    // with `after`; the program itself yields no task, and so nullptr.
    if (target.Kind() == TPmKind::Task) {
        task = static_cast<TPmcTask*>(&target);
    } else if (target.Kind() != TPmKind::Program) {
        auto& block = static_cast<TPmCodeBlock&>(target);
        task = block.Task();
        position = block.Index() + (after ? 1 : 0);
    }
    if (!task) return nullptr;

    std::unique_ptr<TPmCodeBlock> block;
    // An explicit source wins over the clipboard; with fromClipboard and an empty clipboard no
    // block is made and nullptr comes back.
    const TPmCodeBlock* original = source ? source : fromClipboard ? Clipboard_.get() : nullptr;
    if (original) {
        block.reset(static_cast<TPmCodeBlock*>(original->Clone().release()));
        // The clone gets a title no other object holds, e.g. "Loop" becomes "Loop 1" when "Loop"
        // is taken.
        block->SetTitle(UniqueTitle(*block));
    } else if (!fromClipboard) {
        block = CreateBlock(kind);
        block->InitNew(*this);
    }
    if (!block) return nullptr;

    // Only function and atomic blocks are tested against each other; every other kind maps to
    // itself and never warns, and the warning does not stop the insert.
    const bool mixing = [&] {
        const TPmKind other = block->Kind() == TPmKind::FunctionBlock ? TPmKind::AtomicBlock
                              : block->Kind() == TPmKind::AtomicBlock ? TPmKind::FunctionBlock
                                                                      : block->Kind();
        if (other == block->Kind()) return false;
        for (int i = 0; i < task->Count(); ++i)
            if (task->Block(i).Kind() == other) return true;
        return false;
    }();
    if (mixing)
        Warning(
            "Mixing up atomic blocks and function blocks,\rcan result in undesirabel program behavior and "
            "become "
            "stronly discouraged!");

    // The jumps of the task's code keep their steps across the new ones.
    const int at = std::min(position, task->Count());
    // Appended at the end: behind every numbered step, the markers an open tagged block
    // hides included (they keep their numbers in the task).
    int numbered = 0;
    for (int i = 0; i < task->Count(); ++i) numbered += task->Block(i).NumberedCount();
    // The 0-based task position of the first new step: inserting before a block whose StartNumber
    // is 5 gives 4. FollowSteps runs before Insert, while the task still has its old layout.
    const int startPosition = at < task->Count() ? task->Block(at).StartNumber() - 1 : numbered;
    task->FollowSteps(TStepEdit::Kind::Insert, startPosition, block->NumberedCount());
    TPmCodeBlock* added = block.get();
    task->Insert(at, std::move(block));
    // A copy of a jump within its own task keeps the target.
    if (source && source->Kind() == TPmKind::Jump && source->Task() == task)
        static_cast<TPmJumpBlock*>(added)->SetJumpTo(static_cast<const TPmJumpBlock*>(source)->JumpTo());
    // Observers get the block now in front of the new one, or the task when the new block went in
    // first.
    Notify(pmmBlockAdded, at > 0 ? static_cast<void*>(&task->Block(at - 1)) : static_cast<void*>(task));
    return added;
}

void TPmModel::Copy(TPmCodeBlock& block) {
    try {
        std::unique_ptr<TPmCodeBlock> clone(static_cast<TPmCodeBlock*>(block.Clone().release()));
        SetClipboard(std::move(clone));
    } catch (const std::exception& e) {
        ShowMessage(FormatText("Error copy object %s, with message %s", block.Title().c_str(), e.what()));
    }
}

void TPmModel::Cut(TPmCodeBlock& block) { Remove(block, true); }

void TPmModel::Delete(TPmCodeBlock& block) { Remove(block, false); }

void TPmModel::Remove(TPmCodeBlock& block, bool toClipboard) {
    TPmcTask* task = block.Task();
    const std::string title = block.Title();
    try {
        // Observers hear of the removal before anything changes, even for a block that has no
        // task.
        Notify(pmmRemoving, &block);
        if (!task) return;
        // Jumps to the block lose their target; the code's jumps behind it keep their steps.
        for (int i = 0; i < task->Count(); ++i) {
            if (task->Block(i).Kind() != TPmKind::Jump) continue;
            auto& jump = static_cast<TPmJumpBlock&>(task->Block(i));
            // Clearing these leaves no jump block holding a pointer to the block about to be
            // destroyed.
            if (jump.JumpTo() == &block) jump.SetJumpTo(nullptr);
        }
        std::unique_ptr<TPmCodeBlock> clipboard;
        // The clone is taken while the block is still intact.
        if (toClipboard) clipboard.reset(static_cast<TPmCodeBlock*>(block.Clone().release()));
        // Called before Extract, while StartNumber and Index still describe the block's place in
        // the task.
        task->FollowSteps(TStepEdit::Kind::Delete, block.StartNumber() - 1, block.NumberedCount(), &block);
        auto extracted = task->Extract(block.Index());
        if (clipboard) SetClipboard(std::move(clipboard));
        // The block is destroyed only after the clipboard is set; on an exception the message uses
        // the title saved above.
        extracted.reset();
    } catch (const std::exception& e) {
        ShowMessage(FormatText("Error removing object %s, with message %s", title.c_str(), e.what()));
    }
}

void TPmModel::SetClipboard(std::unique_ptr<TPmCodeBlock> block) {
    try {
        // Replacing the clipboard destroys the block it held before.
        Clipboard_ = std::move(block);
    } catch (const std::exception& e) {
        WriteToErrLog(FormatText("Error assign new temp code block %s with error [%s]",
                                 Clipboard_ ? Clipboard_->Title().c_str() : "", e.what()));
    }
}

// Tasks in program order, each followed by its blocks; the program object itself is not listed.
std::vector<TProgramModelBase*> TPmModel::Iterate() const {
    std::vector<TProgramModelBase*> objects;
    for (int t = 0; t < Program_->Count(); ++t) {
        TPmcTask& task = Program_->Task(t);
        objects.push_back(&task);
        for (int b = 0; b < task.Count(); ++b) objects.push_back(&task.Block(b));
    }
    return objects;
}

std::vector<std::pair<std::string, TProgramModelBase*>> TPmModel::Titles() const {
    std::vector<std::pair<std::string, TProgramModelBase*>> titles;
    for (TProgramModelBase* object : Iterate()) titles.emplace_back(object->Title(), object);
    return titles;
}

// Case-insensitive, and the first match in Iterate order wins.
TProgramModelBase* TPmModel::FindByTitle(const std::string& title) const {
    for (const auto& [text, object] : Titles())
        if (SameText(text, title)) return object;
    return nullptr;
}

std::vector<std::string> TPmModel::OtherBlockTitles(const TPmCodeBlock& block) const {
    std::vector<std::string> titles;
    const TPmcTask* task = block.Task();
    // Only titles from the block's own task are gathered; a block with no task gets none.
    if (!task) return titles;
    for (int i = 0; i < task->Count(); ++i)
        if (&task->Block(i) != &block) titles.push_back(task->Block(i).Title());
    return titles;
}

std::string TPmModel::UniqueTitle(const TProgramModelBase& object) const {
    const auto titles = Titles();
    const auto taken = [&](const std::string& candidate, const TProgramModelBase* except) {
        for (const auto& [text, other] : titles)
            if (other != except && SameText(text, candidate)) return true;
        return false;
    };
    const std::string title = TrimTitle(object.Title());
    std::string base;
    // An empty title uses the kind's name as base, giving e.g. "Code Block 1"; a title another
    // object holds is numbered; any other title is returned trimmed.
    if (title.empty())
        base = std::string(KindName(object.Kind()));
    else if (taken(title, &object))
        base = title;
    else
        return title;
    for (int n = 1;; ++n) {
        // The object itself now counts as a holder too: with "Task" and "Task 1" both taken, n
        // rises to 2 and gives "Task 2".
        std::string candidate = base + " " + std::to_string(n);
        if (!taken(candidate, nullptr)) return candidate;
    }
}

}  // namespace ryvorn
