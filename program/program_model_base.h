// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "program/model_kinds.h"

namespace ryvorn {

class TPmModel;
class TOrgChartNode;

// Observer message codes of the program model (TMVMessage::Code).
enum TPmMessage : int {
    pmmSelect = 1,         // a block was selected (object: the block)
    pmmOpen = 2,           // a block is to be opened for editing (the block)
    pmmViewerEvent = 3,    // passed on for the views (the view's data)
    pmmRemoving = 4,       // a block is about to be cut or deleted (the block)
    pmmChanged = 5,        // a title, Enable, JumpTo or the steps changed (the object)
    pmmBlockAdded = 6,     // a block was added (the block before it, or its task)
    pmmExtraText = 7,      // a block asks for its extra display text (the block)
    pmmActive = 10,        // a block's active flag changed (the block)
    pmmSelectedStep = 11,  // a block's selected step changed (the block)
    pmmUpdateState = 100,  // the model's update state changed (no object)
};

// An object of the program model: the program, a task or a block. Objects form a tree
// in which every object is owned by its parent; the program has no owner.
class TProgramModelBase {
  public:
    explicit TProgramModelBase(TPmKind kind);
    virtual ~TProgramModelBase();
    TProgramModelBase(const TProgramModelBase&) = delete;
    TProgramModelBase& operator=(const TProgramModelBase&) = delete;

    // Live model objects in the process (diagnostics).
    static int LiveCount() { return Live_.load(); }

    TPmKind Kind() const { return Kind_; }
    TProgramModelBase* Owner() const { return Owner_; }
    // The model the object belongs to, through its owners; null for an object outside one
    // (a clone, the clipboard block).
    TPmModel* Model() const;

    uint8_t EditState() const { return EditState_; }
    // 0 normal, 1 opened for editing.
    virtual void SetEditState(uint8_t state) { EditState_ = state; }

    TOrgChartNode* Node() const { return Node_; }
    // Shows the object on `node`: its text, its kind's shape and colour, and a reference
    // back to the object.
    virtual void AttachNode(TOrgChartNode* node);
    // Sets the node's text again.
    virtual void RefreshNode();

    std::string Title() const { return GetTitle(); }
    virtual std::string GetTitle() const { return Title_; }
    // Stores the title and announces the change.
    virtual void SetTitle(const std::string& title);

    // The position among its siblings; -1 where the kind has none.
    virtual int Index() const { return -1; }
    // Whether `other` is the same; differences are described in `log`.
    virtual bool Compare(TProgramModelBase& other, std::vector<std::string>& log);
    // A copy outside any owner.
    virtual std::unique_ptr<TProgramModelBase> Clone() const;
    virtual int Count() const { return 0; }
    virtual int DisplayCount() const { return Count(); }
    // The node text: starts from `text` (the title), which the kind may replace.
    virtual void GetDisplayText(std::string& text) { (void)text; }
    std::string DisplayText();
    // Lets go of the node.
    virtual void Clear();

  protected:
    // Announces a change of this object through the model, if it is in one.
    void Notify(int code);
    virtual TNodeColour NodeColour() const;
    // Sets the title without announcing it.
    void StoreTitle(const std::string& title) { Title_ = title; }

  private:
    friend class TProgramModelCollection;

    TPmKind Kind_;
    TProgramModelBase* Owner_ = nullptr;
    TOrgChartNode* Node_ = nullptr;
    std::string Title_;
    uint8_t EditState_ = 0;
    static std::atomic<int> Live_;
};

// An object of the given kind, empty and untitled.
std::unique_ptr<TProgramModelBase> CreateModelObject(TPmKind kind);

// An object with an ordered list of children it owns.
class TProgramModelCollection : public TProgramModelBase {
  public:
    using TProgramModelBase::TProgramModelBase;
    ~TProgramModelCollection() override;

    int Count() const override { return static_cast<int>(Children_.size()); }
    TProgramModelBase& Item(int i) const { return *Children_.at(static_cast<size_t>(i)); }
    int IndexOf(const TProgramModelBase* child) const;

    // Removes a child from the list without freeing it (null for a bad index).
    virtual std::unique_ptr<TProgramModelBase> Extract(int index);
    // Takes over `child` at `index` (an index past the end appends).
    virtual void Insert(int index, std::unique_ptr<TProgramModelBase> child);
    void Add(std::unique_ptr<TProgramModelBase> child) { Insert(Count(), std::move(child)); }

    // Clones every child into the new collection.
    std::unique_ptr<TProgramModelBase> Clone() const override;
    // Frees every child.
    void Clear() override;

  private:
    std::vector<std::unique_ptr<TProgramModelBase>> Children_;
};

}  // namespace ryvorn
