// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/config_tree.h"

namespace ryvorn {

// One item of the configuration page's tree view: a node, or one of its properties.
struct TConfigViewItem {
    TConfigNode* Node = nullptr;              // the node, or the property's node
    TConfigNodeProperty* Property = nullptr;  // nullptr for a node item
    TConfigViewItem* Parent = nullptr;
    int Level = 0;  // the root's item is level 0
    bool Expanded = false;
    std::vector<std::unique_ptr<TConfigViewItem>> Children;

    std::string Caption() const;
    bool IsNode() const { return Property == nullptr; }
};

// The items of the tree view and which of them are open, without widgets: the page mirrors
// them. The live polling covers only the nodes in view, so every expansion, collapse and
// selection tells the tree's nodes whether they are in view.
class TConfigTreeView {
  public:
    // The root's item captioned with its name; under each node item one item per property
    // that is not hidden, then one per child node that has nodes or properties. All are
    // expanded, then those at level 2 collapsed.
    void Build(TConfigNode& root);
    void Clear();
    TConfigViewItem* Root() const { return Root_.get(); }

    // The item of a node (nullptr when it has none) and of a property.
    TConfigViewItem* ItemOf(const TConfigNode* node) const;
    TConfigViewItem* ItemOf(const TConfigNodeProperty* property) const;

    void SetExpanded(TConfigViewItem& item, bool expanded) { item.Expanded = expanded; }
    void Select(TConfigViewItem* item) { Selected_ = item; }
    TConfigViewItem* Selected() const { return Selected_; }

    // Every node of the tree is in view (Expanded) when its item is expanded or selected.
    // A node without an item (no properties, no nodes) is out of view.
    void MapInView(TConfigNode& root) const;

  private:
    std::unique_ptr<TConfigViewItem> Root_;
    TConfigViewItem* Selected_ = nullptr;
};

}  // namespace ryvorn
