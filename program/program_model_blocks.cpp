// SPDX-License-Identifier: MIT
#include "program/program_model_blocks.h"

#include <algorithm>
#include <exception>
#include <span>

#include "device/catalogue/module_catalogue.h"
#include "device/catalogue/text_param.h"
#include "program/format_text.h"
#include "program/model_node.h"
#include "program/pm_model.h"
#include "program/program_model_tree.h"

namespace ryvorn {
namespace {

constexpr uint16_t kModuleAtomicBegin = 75;
constexpr uint16_t kModuleAtomicEnd = 76;
constexpr uint16_t kModuleFbBegin = 77;
constexpr uint16_t kModuleFbEnd = 78;
constexpr uint16_t kModuleReturn = 53;

// The block markers and the indexed subroutine call, which the editor never inserts
// into a block by itself.
bool IsMarkerModule(uint16_t id) {
    switch (id) {
        case kModuleSubroutine:
        case kModuleReturn:
        case kModuleJsrIndex:
        case kModuleAtomicBegin:
        case kModuleAtomicEnd:
        case kModuleFbBegin:
        case kModuleFbEnd: return true;
        default: return false;
    }
}

std::string ShortModuleName(uint16_t id) {
    const TModuleInfo* info = FindModuleDefinition(id);
    return info ? std::string(info->ShortName) : "? ? ? ? ?";
}

TProgramStep NewModuleStep(uint16_t id) {
    TProgramStep step;
    step.ModuleId = id;
    // An id missing from the catalogue keeps the step's default parameter count.
    if (const TModuleInfo* info = FindModuleDefinition(id)) step.ParamCount = info->ParamCount;
    return step;
}

constexpr int kJumpTargetParam = 2;
constexpr int kJumpEnableParam = 3;
constexpr int kSmartEnableParam = 2;
constexpr int kFirstCommentParam = 2;
constexpr int kCommentParams = 8;

}  // namespace

// ---- TPmCodeBlock

TPmCodeBlock::TPmCodeBlock(TPmKind kind) : TProgramModelBase(kind) {
    // The step list calls back into the block. Inserts are checked by the virtual CanInsert, so a
    // subclass's rules apply. Edits go to StepsEdited, any change is announced as pmmChanged, and
    // messages reach the model when there is one.
    Steps_.OnCanInsert = [this](TZimraProgramBlock&, const TProgramStep& step) { return CanInsert(step); };
    Steps_.OnStepEdit = [this](TZimraProgramBlock&, const TStepEdit& edit) { StepsEdited(edit); };
    Steps_.OnChange = [this](TZimraProgramBlock&) { StepsChanged(); };
    Steps_.OnMessage = [this](const std::string& text) {
        if (TPmModel* model = Model()) model->ShowMessage(text);
    };
}

TPmCodeBlock::~TPmCodeBlock() {
    // Every jump block aiming here loses its target, so none keeps a pointer to a freed block. The
    // jump block's destructor does the reverse and removes itself from this list.
    for (TPmJumpBlock* referrer : Referrers_) referrer->JumpTo_ = nullptr;
}

TPmcTask* TPmCodeBlock::Task() const {
    TProgramModelBase* owner = Owner();
    // Only a direct owner of kind Task counts; a block inside any other owner reports no task.
    return owner && owner->Kind() == TPmKind::Task ? static_cast<TPmcTask*>(owner) : nullptr;
}

int TPmCodeBlock::StartNumber() const { return Task() ? Task()->StartNumberOf(*this) : 1; }

// Nothing happens when the flag does not change. Becoming inactive resets the selection to -1. The
// node colour is recomputed through NodeColour, which is yellow while active.
void TPmCodeBlock::SetActive(uint8_t active) {
    if (active == Active_) return;
    Active_ = active;
    if (!Active_) SelectedStep_ = -1;
    if (Node()) Node()->SetColour(NodeColour());
    Notify(pmmActive);
}

void TPmCodeBlock::SetSelectedStep(int step) {
    if (step == SelectedStep_) return;
    SelectedStep_ = step;
    Notify(pmmSelectedStep);
}

int TPmCodeBlock::Index() const {
    const TPmcTask* task = Task();
    return task ? task->IndexOf(this) : -1;
}

std::unique_ptr<TProgramModelBase> TPmCodeBlock::Clone() const {
    auto clone = TProgramModelBase::Clone();
    CopyInto(static_cast<TPmCodeBlock&>(*clone));
    return clone;
}

// Only the steps are copied. Referrers, the active flag and the selected step stay with the
// original.
void TPmCodeBlock::CopyInto(TPmCodeBlock& clone) const { clone.Steps_.Assign(Steps_); }

void TPmCodeBlock::Clear() {
    TProgramModelBase::Clear();
    Steps_.ClearSteps();
}

bool TPmCodeBlock::AcceptsStep(const TProgramStep&) const { return false; }

// The kind's own acceptance rule must pass, and marker modules are refused. The tagged block
// overrides this to let its own markers through.
bool TPmCodeBlock::CanInsert(const TProgramStep& step) const {
    return AcceptsStep(step) && !IsMarkerModule(step.ModuleId);
}

bool TPmCodeBlock::SetParam(int step, int param, int32_t value) {
    // The editor's index is mapped through ListIndex. A change is announced only when the list
    // accepted it.
    if (!Steps_.SetParam(ListIndex(step), param, value)) return false;
    Notify(pmmChanged);
    return true;
}

void TPmCodeBlock::InitNew(TPmModel& model) { StoreTitle(model.UniqueTitle(*this)); }

std::string TPmCodeBlock::StepText(int index, const std::string& prefix) const {
    const int i = ListIndex(index);
    // Out of range, the message uses the editor's index unchanged, while the normal text is
    // 1-based. Index 4 in range with no prefix gives "Step: 5 <comment> <short name>".
    if (i < 0 || i >= Count()) return FormatText("Step: %d, module not found", index);
    std::string text = prefix.empty() ? FormatText("Step: %d", index + 1) : prefix;
    const TProgramStep& step = Steps_.Steps()[static_cast<size_t>(i)];
    if (!step.Comment.empty()) text += " " + step.Comment;
    return text + " " + ShortModuleName(step.ModuleId);
}

void TPmCodeBlock::FollowTaskEdit(const TStepEdit& edit, bool behind) {
    // The list shifts the jumps of the steps it holds; hidden markers are shifted separately.
    Steps_.FollowTaskEdit(edit, behind);
    ShiftHiddenSteps(edit);
}

TNodeColour TPmCodeBlock::NodeColour() const {
    return Active_ ? kActiveBlockColour : TProgramModelBase::NodeColour();
}

void TPmCodeBlock::StepsChanged() { Notify(pmmChanged); }

void TPmCodeBlock::StepsEdited(const TStepEdit& edit) {
    // The block's hidden steps are adjusted first. Then the task passes the edit on to its other
    // blocks, naming this block as where it happened.
    ShiftHiddenSteps(edit);
    if (TPmcTask* task = Task()) task->FollowEdit(this, edit);
}

// ---- TPmCommentBlock

std::string CommentLineOf(const TProgramStep& step) {
    std::string line;
    for (int p = kFirstCommentParam; p < kFirstCommentParam + kCommentParams; ++p)
        line += UnpackTextParam(step.Params[static_cast<size_t>(p)]);
    // With no zero byte, find gives npos and the whole 32-character concatenation is kept.
    return line.substr(0, line.find('\0'));
}

std::vector<std::string> TPmCommentBlock::Lines() const {
    std::vector<std::string> lines;
    for (const TProgramStep& step : Steps().Steps()) lines.push_back(CommentLineOf(step));
    return lines;
}

bool TPmCommentBlock::AcceptsStep(const TProgramStep& step) const { return step.ModuleId == kModuleComment; }

void TPmCommentBlock::InitNew(TPmModel& model) {
    TPmCodeBlock::InitNew(model);
    Steps().NewStep(0, 0, kModuleComment);
    // Blanks, as the editor keeps every character of a comment printable.
    for (int p = kFirstCommentParam; p < kFirstCommentParam + kCommentParams; ++p)
        Steps().SetParam(0, p, kTextParamDefault);
}

void TPmCommentBlock::GetDisplayText(std::string& text) {
    text.clear();
    const auto lines = Lines();
    // Lines are joined by "\r" with no trailing separator: "a" and "b" give "a\rb". A block with
    // no steps shows empty text.
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r" : "") + lines[i];
}

// ---- TPmModuleBlock

bool TPmModuleBlock::AcceptsStep(const TProgramStep& step) const {
    // An empty block takes any step as its first. Afterwards a SUBROUTINE, atomic-begin or
    // FB-begin step does not fit, so the task starts a new block of the kind BlockKindForStep
    // picks.
    if (Count() == 0) return true;
    return step.ModuleId != kModuleSubroutine && step.ModuleId != kModuleAtomicBegin &&
           step.ModuleId != kModuleFbBegin;
}

// ---- TPmJumpBlock

TPmJumpBlock::~TPmJumpBlock() {
    // Removes itself from the target's referrer list, which the target's destructor would
    // otherwise walk.
    if (JumpTo_) std::erase(JumpTo_->Referrers_, this);
}

TPmCodeBlock* TPmJumpBlock::JumpTo() const {
    // JumpTo_ is kept as stored, but it is reported only while both blocks sit in the same task. A
    // target moved elsewhere, or a jump block outside a task, shows no target.
    return JumpTo_ && Task() && JumpTo_->Task() == Task() ? JumpTo_ : nullptr;
}

void TPmJumpBlock::SetJumpTo(TPmCodeBlock* target) {
    if (target == JumpTo_) return;
    // Keeps the referrer lists in step with JumpTo_: the block leaves the old target's list and
    // joins the new one.
    if (JumpTo_) std::erase(JumpTo_->Referrers_, this);
    JumpTo_ = target;
    if (JumpTo_) JumpTo_->Referrers_.push_back(this);
    Notify(pmmChanged);
}

int TPmJumpBlock::GetEnable() const { return Steps().GetStep(0).Params[kJumpEnableParam]; }

void TPmJumpBlock::SetEnable(int value) {
    if (Steps().SetParam(0, kJumpEnableParam, value)) Notify(pmmChanged);
}

bool TPmJumpBlock::AcceptsStep(const TProgramStep& step) const {
    // A jump block holds a single JUMP step. Any further step, even another JUMP, starts a new
    // block.
    return step.ModuleId == kModuleJump && Count() == 0;
}

void TPmJumpBlock::InitNew(TPmModel& model) {
    TPmCodeBlock::InitNew(model);
    Steps().NewStep(0, 0, kModuleJump);
}

void TPmJumpBlock::GetDisplayText(std::string& text) {
    const TPmCodeBlock* target = JumpTo();
    text = target ? "To: " + target->Title() : "To: ----";
    text += "\r" + FormatText("Enable: %d", GetEnable());
}

void TPmJumpBlock::CopyInto(TPmCodeBlock& clone) const {
    TPmCodeBlock::CopyInto(clone);
    if (clone.Count() == 0) return;
    const TPmCodeBlock* target = JumpTo();
    // The target is written as its start number, 0 when there is none. A target starting at step
    // 12 titled "Init" gives parameter 2 = 12 and the comment "<--Init".
    clone.Steps().SetParam(0, kJumpTargetParam, target ? target->StartNumber() : 0);
    if (target) clone.Steps().SetComment(0, "<--" + target->Title());
}

// ---- TPmTaggedBlock

TPmTaggedBlock::TPmTaggedBlock(TPmKind kind, uint16_t beginTag, uint16_t endTag)
    : TPmCodeBlock(kind), BeginTag_(beginTag), EndTag_(endTag) {}

// False for an empty block and while the block is open, since its begin marker is then out of the
// list.
bool TPmTaggedBlock::HasTags() const { return Count() > 0 && Steps().Steps().front().ModuleId == BeginTag_; }

void TPmTaggedBlock::RemoveTags() {
    if (!HasTags()) return;
    try {
        // Runs before anything is removed, so a smart block can still read its enable from the
        // begin marker.
        TagsRemoving();
        const TModuleArray& steps = Steps().Steps();
        HiddenBegin_ = steps.front();
        StoreTitle(steps.front().Comment);
        // Only a real end marker goes: a block cut short keeps its last step.
        HiddenEnd_.reset();
        // The size check keeps a one-step block from treating its begin marker as the end.
        if (steps.size() > 1 && steps.back().ModuleId == EndTag_) {
            HiddenEnd_ = steps.back();
            Steps().EraseStepAsIs(Count() - 1);
        }
        Steps().EraseStepAsIs(0);
        TagsHidden_ = true;
    } catch (const std::exception& e) {
        if (TPmModel* model = Model())
            model->ShowMessage(
                FormatText("error removing tags object %s with message %s", Title().c_str(), e.what()));
    }
    // Runs even after an error. With the markers hidden, HiddenLeadingSteps turns from 0 to 1, and
    // the task resets the lists' first numbers.
    if (TPmcTask* task = Task()) task->UpdateStartNumbers();
}

void TPmTaggedBlock::AddTags() {
    if (HasTags()) return;
    // Reuses the hidden begin marker when there is one, else builds a fresh one. Its comment is
    // the title cut to MaxComment characters.
    TProgramStep begin = TagsHidden_ && HiddenBegin_ ? *HiddenBegin_ : NewModuleStep(BeginTag_);
    begin.Comment = Title().substr(0, TProgramStep::MaxComment);
    Steps().InsertStepAsIs(0, begin);
    // A block never opened gets a new end marker. A reopened one gets back its end marker only if
    // it had one, so a block cut short stays without it.
    if (!TagsHidden_)
        Steps().InsertStepAsIs(Count(), NewModuleStep(EndTag_));
    else if (HiddenEnd_)
        Steps().InsertStepAsIs(Count(), *HiddenEnd_);
    TagsHidden_ = false;
    HiddenBegin_.reset();
    HiddenEnd_.reset();
    TagsAdded();
    if (TPmcTask* task = Task()) task->UpdateStartNumbers();
}

void TPmTaggedBlock::SetTitle(const std::string& title) {
    // With the markers in place, the begin marker's comment follows the title. While they are
    // hidden, AddTags writes the title back later.
    if (HasTags()) Steps().SetComment(0, title);
    TPmCodeBlock::SetTitle(title);
}

void TPmTaggedBlock::SetEditState(uint8_t state) {
    const uint8_t old = EditState();
    if (state == old) return;
    // Going to state 1 hides the markers, and leaving state 1 restores them. Other changes only
    // store the state.
    if (state == 1)
        RemoveTags();
    else if (old == 1)
        AddTags();
    TPmCodeBlock::SetEditState(state);
}

bool TPmTaggedBlock::AcceptsStep(const TProgramStep&) const {
    // Steps are taken until the last one is this block's end marker; after that a new block
    // begins.
    return Count() == 0 || Steps().Steps().back().ModuleId != EndTag_;
}

bool TPmTaggedBlock::CanInsert(const TProgramStep& step) const {
    if (!AcceptsStep(step)) return false;
    // Unlike the base rule, this block's own begin and end markers may be inserted; other markers
    // may not.
    return !IsMarkerModule(step.ModuleId) || step.ModuleId == BeginTag_ || step.ModuleId == EndTag_;
}

void TPmTaggedBlock::InitNew(TPmModel& model) {
    TPmCodeBlock::InitNew(model);
    AddTags();
}

int TPmTaggedBlock::HiddenLeadingSteps() const { return HasTags() ? 0 : 1; }

int TPmTaggedBlock::HiddenSteps() const {
    if (HasTags()) return 0;
    // An open block counts its begin marker plus the end marker if it had one. A block without
    // tags that was never opened counts both. An open subroutine of 5 listed steps with its RETURN
    // hidden reaches 7 in the numbering.
    return TagsHidden_ ? 1 + (HiddenEnd_ ? 1 : 0) : 2;
}

void TPmTaggedBlock::ShiftHiddenSteps(const TStepEdit& edit) {
    // Only a begin marker can jump (SUBROUTINE names a step); it sits just before the
    // first step of the list.
    if (!TagsHidden_ || !HiddenBegin_) return;
    // The hidden begin marker's number is the one just before the list's first step.
    ShiftJumpTargets(std::span(&*HiddenBegin_, 1), Steps().FirstStepNumber() - 1, edit);
}

void TPmTaggedBlock::CopyInto(TPmCodeBlock& clone) const {
    TPmCodeBlock::CopyInto(clone);
    auto& tagged = static_cast<TPmTaggedBlock&>(clone);
    tagged.TagsHidden_ = TagsHidden_;
    tagged.HiddenBegin_ = HiddenBegin_;
    tagged.HiddenEnd_ = HiddenEnd_;
    tagged.ExtraText_ = ExtraText_;
    // A copy is whole: saving and the clipboard see the markers.
    tagged.AddTags();
}

// ---- TPmSubRoutineBlock

TPmSubRoutineBlock::TPmSubRoutineBlock()
    : TPmTaggedBlock(TPmKind::SubRoutine, kModuleSubroutine, kModuleReturn) {}

void TPmSubRoutineBlock::GetDisplayText(std::string& text) {
    // Shows the start number on the first line and the title after "Subroutine: " on the second.
    text = FormatText("start index: %d", StartNumber()) + "\r" + "Subroutine: " + Title();
}

// ---- TPmSmartBlock

int TPmSmartBlock::GetEnable() const {
    // While the markers are hidden, the enable lives in StoredEnable_, which TagsRemoving filled
    // from the marker.
    return HasTags() ? Steps().GetStep(0).Params[kSmartEnableParam] : StoredEnable_;
}

void TPmSmartBlock::SetEnable(int value) {
    if (HasTags())
        Steps().SetParam(0, kSmartEnableParam, value);
    else
        StoredEnable_ = value;
    Notify(pmmChanged);
}

// An enable set while the block was open reaches the restored marker. A new block's marker gets 0.
void TPmSmartBlock::TagsAdded() { Steps().SetParam(0, kSmartEnableParam, StoredEnable_); }

void TPmSmartBlock::CopyInto(TPmCodeBlock& clone) const {
    // This must come before the base copy, because that copy calls AddTags and, through TagsAdded,
    // writes StoredEnable_ into the clone's marker; set afterwards, the marker would get 0.
    static_cast<TPmSmartBlock&>(clone).StoredEnable_ = StoredEnable_;
    TPmTaggedBlock::CopyInto(clone);
}

void TPmSmartBlock::SmartDisplayText(const char* prefix, std::string& text) {
    // Asks observers first, so a SetExtraText they make in answer is already in the text built
    // next.
    Notify(pmmExtraText);
    text = prefix + Title() + "\r" + FormatText("Enable: %d ", GetEnable()) + ExtraText();
}

TPmFunctionBlock::TPmFunctionBlock() : TPmSmartBlock(TPmKind::FunctionBlock, kModuleFbBegin, kModuleFbEnd) {}

TPmAtomicBlock::TPmAtomicBlock()
    : TPmSmartBlock(TPmKind::AtomicBlock, kModuleAtomicBegin, kModuleAtomicEnd) {}

// ---- construction by kind

TPmKind BlockKindForStep(uint16_t moduleId) {
    // Maps each marker or special step to the kind it opens; any other module starts a plain
    // module block.
    switch (moduleId) {
        case kModuleJump: return TPmKind::Jump;
        case kModuleComment: return TPmKind::Comment;
        case kModuleSubroutine: return TPmKind::SubRoutine;
        case kModuleAtomicBegin: return TPmKind::AtomicBlock;
        case kModuleFbBegin: return TPmKind::FunctionBlock;
        default: return TPmKind::CodeBlock;
    }
}

std::unique_ptr<TPmCodeBlock> CreateBlock(TPmKind kind) {
    switch (kind) {
        case TPmKind::Comment: return std::make_unique<TPmCommentBlock>();
        case TPmKind::FunctionBlock: return std::make_unique<TPmFunctionBlock>();
        case TPmKind::SubRoutine: return std::make_unique<TPmSubRoutineBlock>();
        case TPmKind::AtomicBlock: return std::make_unique<TPmAtomicBlock>();
        case TPmKind::Jump: return std::make_unique<TPmJumpBlock>();
        case TPmKind::CodeBlock:
        case TPmKind::Task:
        case TPmKind::Program: break;
    }
    // CodeBlock, and the Task and Program kinds given here, all produce a module block.
    return std::make_unique<TPmModuleBlock>();
}

}  // namespace ryvorn
