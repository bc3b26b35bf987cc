// SPDX-License-Identifier: MIT
#include "config/config_tree.h"

#include <algorithm>

#include "config/config_text.h"

namespace ryvorn {

// This is a linear search by address; it returns -1 for a property this list does not own.
int TConfigNodeProperties::IndexOf(const TConfigNodeProperty* property) const {
    for (size_t i = 0; i < Items_.size(); ++i) {
        if (Items_[i].get() == property) return static_cast<int>(i);
    }
    return -1;
}

TConfigNode& TConfigNodes::Add() {
    Items_.push_back(std::make_unique<TConfigNode>(this));
    return *Items_.back();
}

int TConfigNodes::IndexOf(const TConfigNode* node) const {
    for (size_t i = 0; i < Items_.size(); ++i) {
        if (Items_[i].get() == node) return static_cast<int>(i);
    }
    return -1;
}

TConfigNode::TConfigNode(TConfigNodes* owner) : Owner_(owner), Nodes_(std::make_unique<TConfigNodes>(this)) {}

TConfigNode::~TConfigNode() = default;

TConfigNode* TConfigNode::Parent() const { return Owner_ ? Owner_->Node() : nullptr; }

// Only this node's own properties change their InView flag; the properties of child nodes keep
// theirs.
void TConfigNode::SetExpanded(bool expanded) {
    Expanded_ = expanded;
    for (int i = 0; i < Properties.Count(); ++i) Properties.Item(i).SetInView(expanded);
}

// The positions are 1-based and collected from this node up to the root, then reversed. The root
// has no owner and counts as 1, so the root's first child's third child gives 1, 1, 3.
TConfigPath TConfigNode::IndexPath() const {
    TConfigPath path;
    for (const TConfigNode* node = this; node; node = node->Parent()) {
        const int position = node->Owner_ ? node->Owner_->IndexOf(node) + 1 : 1;
        path.Positions.push_back(static_cast<uint8_t>(position));
    }
    std::reverse(path.Positions.begin(), path.Positions.end());
    return path;
}

std::string TConfigNode::NamePath() const {
    const TConfigNode* parent = Parent();
    return parent ? parent->NamePath() + "." + Name : Name;
}

// Names are compared ignoring case; among duplicate names the first one in list order wins.
// FindProperty matches names the same way.
TConfigNode* TConfigNode::FindChild(const std::string& name) const {
    for (int i = 0; i < Nodes_->Count(); ++i) {
        if (SameTextIgnoringCase(Nodes_->Item(i).Name, name)) return &Nodes_->Item(i);
    }
    return nullptr;
}

TConfigNodeProperty* TConfigNode::FindProperty(const std::string& name) const {
    for (int i = 0; i < Properties.Count(); ++i) {
        if (SameTextIgnoringCase(Properties.Item(i).Name, name)) return &Properties.Item(i);
    }
    return nullptr;
}

bool TConfigNode::HasNodes() const { return Nodes_->Count() > 0; }

TIterator TConfigNode::AllProperties(bool recursive) const {
    TIterator iterator;
    Collect(iterator, recursive);
    return iterator;
}

// The node's own properties come before those of its children, and each child is walked
// depth-first in its list order.
void TConfigNode::Collect(TIterator& iterator, bool recursive) const {
    for (int i = 0; i < Properties.Count(); ++i) iterator.Queue.push_back(&Properties.Item(i));
    if (!recursive) return;
    for (int i = 0; i < Nodes_->Count(); ++i) Nodes_->Item(i).Collect(iterator, true);
}

TConfigTree::TConfigTree() : Root_(std::make_unique<TConfigNode>(nullptr)) {}

TConfigTree::~TConfigTree() = default;

// The root node itself stays, with its name, so full names still have to start with that name.
void TConfigTree::Clear() {
    Root_->Properties.Clear();
    Root_->Nodes().Clear();
}

TConfigNode* TConfigTree::FindNode(const std::string& namePath) const {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t dot = namePath.find('.', start);
        parts.push_back(namePath.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    // A trailing dot is ignored ("A.B." finds A.B). An empty part in the middle ("A..B") looks for
    // a child whose name is empty.
    if (!parts.empty() && parts.back().empty()) parts.pop_back();
    if (parts.empty() || !SameTextIgnoringCase(parts.front(), Root_->Name)) return nullptr;
    TConfigNode* node = Root_.get();
    for (size_t i = 1; i < parts.size() && node; ++i) node = node->FindChild(parts[i]);
    return node;
}

TConfigNodeProperty* TConfigTree::FindProperty(const std::string& fullName) const {
    // The split is made at the last dot, so a property name can never contain a dot. The node path
    // in front of it must begin with the root's name.
    const size_t dot = fullName.rfind('.');
    if (dot == std::string::npos) return nullptr;
    TConfigNode* node = FindNode(fullName.substr(0, dot));
    return node ? node->FindProperty(fullName.substr(dot + 1)) : nullptr;
}

}  // namespace ryvorn
