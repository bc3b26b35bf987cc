// SPDX-License-Identifier: MIT
#pragma once

#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/config_property.h"

namespace ryvorn {

// A configuration file that cannot be read or written; the message is the one shown.
class EConfigFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TConfigNodes;

// The properties of one node, in order; owns them.
class TConfigNodeProperties {
  public:
    explicit TConfigNodeProperties(TConfigNode* node) : Node_(node) {}

    // Appends a new property of class P created for this collection.
    template <class P>
    P& Add() {
        auto item = std::make_unique<P>(this);
        P& added = *item;
        Items_.push_back(std::move(item));
        return added;
    }
    void Clear() { Items_.clear(); }
    int Count() const { return static_cast<int>(Items_.size()); }
    TConfigNodeProperty& Item(int index) const { return *Items_.at(static_cast<size_t>(index)); }
    // -1 when the property is not in this collection.
    int IndexOf(const TConfigNodeProperty* property) const;
    TConfigNode* Node() const { return Node_; }

  private:
    TConfigNode* Node_;
    std::vector<std::unique_ptr<TConfigNodeProperty>> Items_;
};

// The properties of a subtree in tree order: a node's own first, then each child's
// subtree, depth first.
struct TIterator {
    std::deque<TConfigNodeProperty*> Queue;

    bool Empty() const { return Queue.empty(); }
    TConfigNodeProperty* Next() {
        TConfigNodeProperty* front = Queue.front();
        Queue.pop_front();
        return front;
    }
};

class TConfigNode {
  public:
    explicit TConfigNode(TConfigNodes* owner);
    ~TConfigNode();
    TConfigNode(const TConfigNode&) = delete;
    TConfigNode& operator=(const TConfigNode&) = delete;

    std::string Name;
    TConfigNodeProperties Properties{this};
    TConfigNodes& Nodes() { return *Nodes_; }
    const TConfigNodes& Nodes() const { return *Nodes_; }

    // The collection that holds this node; none for the root.
    TConfigNodes* Owner() const { return Owner_; }
    TConfigNode* Parent() const;

    bool Expanded() const { return Expanded_; }
    // Also sets InView of every property of the node.
    void SetExpanded(bool expanded);

    TConfigPath IndexPath() const;
    std::string IndexPathText() const { return IndexPath().Text(); }
    // The ancestors' names and this one's, joined with ".".
    std::string NamePath() const;
    // By name, ignoring case; nullptr when there is none.
    TConfigNode* FindChild(const std::string& name) const;
    TConfigNodeProperty* FindProperty(const std::string& name) const;
    bool HasNodes() const;
    bool HasProperties() const { return Properties.Count() > 0; }
    TIterator AllProperties(bool recursive) const;

    void LoadFromXml(const pugi::xml_node& element);
    void SaveToXml(pugi::xml_node& parent) const;

  private:
    void Collect(TIterator& iterator, bool recursive) const;

    TConfigNodes* Owner_;
    std::unique_ptr<TConfigNodes> Nodes_;
    bool Expanded_ = false;
};

// The child nodes of one node, in order; owns them.
class TConfigNodes {
  public:
    explicit TConfigNodes(TConfigNode* node) : Node_(node) {}

    TConfigNode& Add();
    void Clear() { Items_.clear(); }
    // Frees the node at the index with its subtree.
    void Delete(int index) { Items_.erase(Items_.begin() + index); }
    int Count() const { return static_cast<int>(Items_.size()); }
    TConfigNode& Item(int index) const { return *Items_.at(static_cast<size_t>(index)); }
    int IndexOf(const TConfigNode* node) const;
    TConfigNode* Node() const { return Node_; }

  private:
    TConfigNode* Node_;
    std::vector<std::unique_ptr<TConfigNode>> Items_;
};

// The controller's configuration tree. The root is never replaced: loading and
// discovering clear and refill it.
class TConfigTree {
  public:
    static inline const std::string Version = "1.0.0.9.0.1";

    TConfigTree();
    ~TConfigTree();

    TConfigNode& Root() { return *Root_; }
    const TConfigNode& Root() const { return *Root_; }
    // Empties the root's lists; the root and its name stay.
    void Clear();

    // EConfigFileError with the message to show. The tree keeps what it held when the
    // file is refused before any node is read.
    void LoadFromXmlFile(const std::string& fileName);
    void LoadFromXmlText(const std::string& text, const std::string& fileName);
    void SaveToXmlFile(const std::string& fileName) const;
    std::string SaveToXmlText() const;

    // The value file of a subtree's readable and writable properties.
    void ExportCsv(const TConfigNode& node, const std::string& fileName) const;
    std::string ExportCsvText(const TConfigNode& node) const;
    // Reads a value file into the tree. Full names without a property go to missing;
    // values not taken (no value, not parsable, out of range) go to errors as
    // "NAME: reason". The decimal separator is the file's while it is read.
    void ImportCsv(const std::string& fileName, std::vector<std::string>& missing,
                   std::vector<std::string>* errors = nullptr);
    void ImportCsvText(const std::string& text, const std::string& fileName,
                       std::vector<std::string>& missing, std::vector<std::string>* errors = nullptr);

    TConfigNode* FindNode(const std::string& namePath) const;
    TConfigNodeProperty* FindProperty(const std::string& fullName) const;
    TIterator AllProperties() const { return Root_->AllProperties(true); }

  private:
    std::unique_ptr<TConfigNode> Root_;
};

}  // namespace ryvorn
