// SPDX-License-Identifier: MIT
#include "config/config_import.h"

#include <map>

namespace ryvorn {

namespace {

// Watches every property of a tree while it lives; a property that announces a change
// gets (or updates) its line.
class TChangeRecorder : public TObserver {
  public:
    // The recorder registers with every property on construction and unregisters in its
    // destructor, so it must not outlive the tree's properties. Record keeps it on the stack for
    // the length of one import only.
    TChangeRecorder(TConfigTree& tree, std::vector<TConfigChangeLine>& lines) : Lines_(lines) {
        for (TIterator it = tree.AllProperties(); !it.Empty();) {
            TConfigNodeProperty* property = it.Next();
            property->AddObserver(this);
            Watched_.push_back(property);
        }
    }
    ~TChangeRecorder() {
        // An import only changes values: every property watched is still there.
        for (TConfigNodeProperty* property : Watched_) property->RemoveObserver(this);
    }
    TChangeRecorder(const TChangeRecorder&) = delete;
    TChangeRecorder& operator=(const TChangeRecorder&) = delete;

    void ObservableUpdate(TObservable& subject, const TMVMessage&) override {
        // Only properties are watched.
        auto* value = dynamic_cast<TConfigNodePropertyValue*>(&static_cast<TConfigNodeProperty&>(subject));
        // Only value properties produce lines; any other subject is ignored.
        if (!value) return;
        const std::string line = TConfigImport::ChangeLine(*value);
        const auto it = Index_.find(value);
        // A property that changes twice keeps one line, updated with its latest text, so the lines
        // stay in the order of first change.
        if (it != Index_.end()) {
            Lines_[it->second].Text = line;
            return;
        }
        // The index stores a position rather than a pointer, because Lines_ may reallocate as it
        // grows.
        Index_[value] = Lines_.size();
        Lines_.push_back(TConfigChangeLine{line, value});
    }

  private:
    std::vector<TConfigChangeLine>& Lines_;
    std::vector<TConfigNodeProperty*> Watched_;
    std::map<const TConfigNodeProperty*, size_t> Index_;
};

}  // namespace

std::string TConfigImport::ChangeLine(const TConfigNodePropertyValue& property) {
    // The line is the full name, a space, the previous text, " --> " and the current display text.
    return property.FullName() + " " + property.PreviousText() + " --> " + property.DisplayText();
}

template <class Import>
void TConfigImport::Record(TConfigTree& tree, Import import) {
    // Each run starts from empty lists. If the import throws, the recorder still unregisters on
    // leaving, and the changes recorded up to that point remain.
    Changes.clear();
    Missing.clear();
    Errors.clear();
    TChangeRecorder recorder(tree, Changes);
    import();
}

void TConfigImport::Run(TConfigTree& tree, const std::string& fileName) {
    Record(tree, [&] { tree.ImportCsv(fileName, Missing, &Errors); });
}

void TConfigImport::RunText(TConfigTree& tree, const std::string& text, const std::string& fileName) {
    Record(tree, [&] { tree.ImportCsvText(text, fileName, Missing, &Errors); });
}

std::vector<std::string> TConfigImport::ErrorLines() const {
    // The names not found in the tree come first, followed by the value errors.
    std::vector<std::string> lines = Missing;
    lines.insert(lines.end(), Errors.begin(), Errors.end());
    return lines;
}

std::vector<TConfigNodeProperty*> TConfigImport::ChangedProperties() const {
    std::vector<TConfigNodeProperty*> properties;
    // The properties come in the order of their first change, one entry for each property.
    for (const TConfigChangeLine& line : Changes) properties.push_back(line.Property);
    return properties;
}

}  // namespace ryvorn
