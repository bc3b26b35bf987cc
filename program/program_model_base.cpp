// SPDX-License-Identifier: MIT
#include "program/program_model_base.h"

#include "program/model_node.h"
#include "program/pm_model.h"
#include "program/program_model_tree.h"

namespace ryvorn {

std::atomic<int> TProgramModelBase::Live_{0};

TProgramModelBase::TProgramModelBase(TPmKind kind) : Kind_(kind) { ++Live_; }

TProgramModelBase::~TProgramModelBase() {
    // The node must not keep pointing at a freed object.
    if (Node_) Node_->SetData(nullptr);
    --Live_;
}

// Follows the owner links up to the root object. Only a root of kind Program yields a model, so a
// detached block, a clone or a task with no program gets null, and its Notify calls go nowhere.
TPmModel* TProgramModelBase::Model() const {
    const TProgramModelBase* object = this;
    while (object->Owner_) object = object->Owner_;
    if (object->Kind_ != TPmKind::Program) return nullptr;
    return static_cast<const TPmcProgram*>(object)->ProgramModel();
}

void TProgramModelBase::AttachNode(TOrgChartNode* node) {
    // Releases the previous node first, so that node keeps no pointer to this object. Passing null
    // only detaches.
    if (Node_ && Node_ != node) Node_->SetData(nullptr);
    Node_ = node;
    if (!Node_) return;
    Node_->SetData(this);
    Node_->SetText(DisplayText());
    Node_->SetShape(KindInfo(Kind_).Shape);
    Node_->SetColour(NodeColour());
}

void TProgramModelBase::RefreshNode() {
    if (Node_) Node_->SetText(DisplayText());
}

void TProgramModelBase::SetTitle(const std::string& title) {
    Title_ = title;
    Notify(pmmChanged);
}

// The base comparison checks only the kind and writes nothing to the log.
bool TProgramModelBase::Compare(TProgramModelBase& other, std::vector<std::string>&) {
    return Kind_ == other.Kind_;
}

// The copy takes only the title, read through GetTitle so an override's text is what gets stored.
// Owner, node and edit state are not copied, so the clone is outside any model.
std::unique_ptr<TProgramModelBase> TProgramModelBase::Clone() const {
    auto clone = CreateModelObject(Kind_);
    clone->Title_ = GetTitle();
    return clone;
}

std::string TProgramModelBase::DisplayText() {
    std::string text = Title();
    GetDisplayText(text);
    return text;
}

void TProgramModelBase::Clear() {
    if (Node_) Node_->SetData(nullptr);
    Node_ = nullptr;
}

void TProgramModelBase::Notify(int code) {
    if (TPmModel* model = Model()) model->Notify(code, this);
}

TNodeColour TProgramModelBase::NodeColour() const { return KindInfo(Kind_).Colour; }

// Program and Task are built here. Every other kind goes to CreateBlock, which also gives a module
// block for a kind it does not list.
std::unique_ptr<TProgramModelBase> CreateModelObject(TPmKind kind) {
    switch (kind) {
        case TPmKind::Program: return std::make_unique<TPmcProgram>();
        case TPmKind::Task: return std::make_unique<TPmcTask>();
        default: return CreateBlock(kind);
    }
}

TProgramModelCollection::~TProgramModelCollection() {
    // Children go first, while the collection they may ask for is still whole.
    Children_.clear();
}

int TProgramModelCollection::IndexOf(const TProgramModelBase* child) const {
    for (size_t i = 0; i < Children_.size(); ++i)
        if (Children_[i].get() == child) return static_cast<int>(i);
    return -1;
}

// Clears the child's owner, so its Model() becomes null and it stops notifying until it is
// inserted again.
std::unique_ptr<TProgramModelBase> TProgramModelCollection::Extract(int index) {
    if (index < 0 || index >= Count()) return nullptr;
    auto child = std::move(Children_[static_cast<size_t>(index)]);
    Children_.erase(Children_.begin() + index);
    child->Owner_ = nullptr;
    return child;
}

void TProgramModelCollection::Insert(int index, std::unique_ptr<TProgramModelBase> child) {
    if (!child) return;
    // Clamps the position. A negative index inserts at the front; an index past the end appends
    // (Count 3, index 7 gives 3). The child is owned from then on.
    const int at = index < 0 ? 0 : std::min(index, Count());
    child->Owner_ = this;
    Children_.insert(Children_.begin() + at, std::move(child));
}

std::unique_ptr<TProgramModelBase> TProgramModelCollection::Clone() const {
    // Relies on CreateModelObject giving a collection for this object's kind. Children go in
    // through Add, so each cloned child gets the new collection as its owner.
    auto clone = TProgramModelBase::Clone();
    auto& collection = static_cast<TProgramModelCollection&>(*clone);
    for (const auto& child : Children_) collection.Add(child->Clone());
    return clone;
}

void TProgramModelCollection::Clear() {
    // Lets go of the node before the children are freed.
    TProgramModelBase::Clear();
    Children_.clear();
}

}  // namespace ryvorn
