// SPDX-License-Identifier: MIT
#include "config/config_tree_view.h"

#include <functional>

namespace ryvorn {

namespace {

// Fills an item's children recursively: one item per property that is not hidden, in the node's
// order, then one item per child node. Property items get no children of their own and keep
// Expanded false.
void AddItems(TConfigViewItem& item) {
    TConfigNode& node = *item.Node;
    for (int i = 0; i < node.Properties.Count(); ++i) {
        TConfigNodeProperty& property = node.Properties.Item(i);
        if (property.Hidden()) continue;
        auto child = std::make_unique<TConfigViewItem>();
        child->Node = &node;
        child->Property = &property;
        child->Parent = &item;
        child->Level = item.Level + 1;
        item.Children.push_back(std::move(child));
    }
    for (int i = 0; i < node.Nodes().Count(); ++i) {
        TConfigNode& sub = node.Nodes().Item(i);
        // A child node with neither nodes nor properties gets no item, so MapNode finds no item
        // for it later and marks it out of view.
        if (!sub.HasNodes() && !sub.HasProperties()) continue;
        auto child = std::make_unique<TConfigViewItem>();
        child->Node = &sub;
        child->Parent = &item;
        child->Level = item.Level + 1;
        // Everything opens, then the third level closes again: levels 0 and 1 stay open.
        child->Expanded = child->Level != 2;
        AddItems(*child);
        item.Children.push_back(std::move(child));
    }
}

// Depth-first, parent before children; returns the first item the predicate accepts, or nullptr.
// Each call walks the items from the root again.
TConfigViewItem* Find(TConfigViewItem* item, const std::function<bool(const TConfigViewItem&)>& match) {
    if (!item) return nullptr;
    if (match(*item)) return item;
    for (auto& child : item->Children) {
        if (TConfigViewItem* found = Find(child.get(), match)) return found;
    }
    return nullptr;
}

void MapNode(TConfigNode& node, const TConfigTreeView& view) {
    const TConfigViewItem* item = view.ItemOf(&node);
    // A selected property shows its node's editors: the node is in view.
    const TConfigViewItem* selected = view.Selected();
    // For example, a level-2 node whose item is collapsed stays in view while one of its property
    // items is selected, because that item's Node is this node. A node without an item always gets
    // false.
    node.SetExpanded(item && (item->Expanded || (selected && selected->Node == &node)));
    // Recurses over the tree's nodes, not over the view items, so nodes that AddItems skipped are
    // also set out of view.
    for (int i = 0; i < node.Nodes().Count(); ++i) MapNode(node.Nodes().Item(i), view);
}

}  // namespace

std::string TConfigViewItem::Caption() const { return Property ? Property->GetCaption() : Node->Name; }

void TConfigTreeView::Build(TConfigNode& root) {
    // Clear also drops Selected_, so the selection never points into the freed items.
    Clear();
    Root_ = std::make_unique<TConfigViewItem>();
    Root_->Node = &root;
    // The root item is level 0 and open, so its children at level 1 open too.
    Root_->Expanded = true;
    AddItems(*Root_);
}

void TConfigTreeView::Clear() {
    Selected_ = nullptr;
    Root_.reset();
}

TConfigViewItem* TConfigTreeView::ItemOf(const TConfigNode* node) const {
    return Find(Root_.get(), [node](const TConfigViewItem& i) { return i.IsNode() && i.Node == node; });
}

TConfigViewItem* TConfigTreeView::ItemOf(const TConfigNodeProperty* property) const {
    return Find(Root_.get(), [property](const TConfigViewItem& i) { return i.Property == property; });
}

void TConfigTreeView::MapInView(TConfigNode& root) const { MapNode(root, *this); }

}  // namespace ryvorn
