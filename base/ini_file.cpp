// SPDX-License-Identifier: MIT
#include "base/ini_file.h"

// Texts are 8-bit and stored as they are; the member definitions come with the header.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "base/atomic_file.h"

namespace ryvorn {
namespace {

using TSimpleIni = CSimpleIniA;  // the case-insensitive form
using TEntry = TSimpleIni::Entry;

// The blanks the parser trims: the same set, so that a name it keeps is found again.
constexpr std::string_view Blanks = " \t\r\n";

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

// A section or key name as it is matched: trimmed, ASCII letters in lower case.
std::string Fold(std::string_view name) {
    std::string folded(Trim(name));
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

// One matching pair of quotes around a value is not part of it.
std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// The comment lines at the very start of a text, each ending in '\n'.
std::string LeadingComment(std::string_view text) {
    std::string comment;
    while (!text.empty() && (text.front() == ';' || text.front() == '#')) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        comment.append(line).append("\n");
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return comment;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

template <typename T>
void SortByOrder(T& entries) {
    entries.sort(TEntry::LoadOrder());
}

// Comments keep their own lines; each ends with a line break.
void AppendComment(std::string& out, const char* comment) {
    if (!comment || !*comment) return;
    out += comment;
    if (out.back() != '\n') out += '\n';
}

}  // namespace

struct TIniFile::TData {
    using TKeyEntry = TSimpleIni::TKeyVal::value_type;

    // A section by its folded name: the name the parser stores it under, its entries, and
    // the first entry (in file order) of each folded key. The parser's own maps ignore case
    // but not blanks (a key written "Auto color " is another key to them), and finding the
    // first of repeated keys there means a scan: this index makes a look-up one hash access
    // whatever the size of the file. Map nodes keep their addresses until erased, and every
    // change below updates the index for what it touched.
    struct TSectionIndex {
        std::string Name;
        const TSimpleIni::TKeyVal* Entries = nullptr;
        std::unordered_map<std::string, const TKeyEntry*> Keys;
    };

    // Multiple keys are kept so that a repeated key does not replace the first one (the
    // first counts when reading, as on Windows); a write replaces them all.
    TSimpleIni Ini{false, true, false};
    // The comment lines the file starts with, which the parser keeps apart from every entry.
    std::string FileComment;
    std::unordered_map<std::string, TSectionIndex> Sections;

    const TSectionIndex* FindSection(std::string_view section) const {
        const auto found = Sections.find(Fold(section));
        return found == Sections.end() ? nullptr : &found->second;
    }

    // The first entry whose key matches once trimmed, or nullptr.
    const TKeyEntry* FindKey(std::string_view section, std::string_view key) const {
        const TSectionIndex* index = FindSection(section);
        if (!index || Trim(key).empty()) return nullptr;
        const auto found = index->Keys.find(Fold(key));
        return found == index->Keys.end() ? nullptr : found->second;
    }

    static void IndexKey(TSectionIndex& index, const TKeyEntry& entry) {
        const auto [at, added] = index.Keys.emplace(Fold(entry.first.pItem), &entry);
        if (!added && entry.first.nOrder < at->second->first.nOrder) at->second = &entry;
    }

    void Reindex() {
        Sections.clear();
        TSimpleIni::TNamesDepend sections;
        Ini.GetAllSections(sections);
        // The parser merges headers that differ in case and trims their names, so every
        // folded name has one section.
        for (const TEntry& section : sections) {
            TSectionIndex& index = Sections[Fold(section.pItem)];
            index.Name = section.pItem;
            index.Entries = Ini.GetSection(section.pItem);
            index.Keys.clear();
            if (!index.Entries) continue;
            for (const TKeyEntry& entry : *index.Entries) IndexKey(index, entry);
        }
    }
};

TIniFile::TIniFile() : Data_(std::make_unique<TData>()) {}
TIniFile::~TIniFile() = default;
TIniFile::TIniFile(TIniFile&&) noexcept = default;
TIniFile& TIniFile::operator=(TIniFile&&) noexcept = default;

void TIniFile::LoadFromText(std::string_view text) {
    Clear();
    if (text.empty()) return;
    Data_->Ini.LoadData(text.data(), text.size());
    Data_->FileComment = LeadingComment(text);
    Data_->Reindex();
}

void TIniFile::LoadFromFile(const std::string& path) { LoadFromText(ReadWholeFile(path)); }

std::string TIniFile::SaveToText() const {
    const TSimpleIni& ini = Data_->Ini;
    TSimpleIni::TNamesDepend sections;
    ini.GetAllSections(sections);
    SortByOrder(sections);
    // Entries before the first header belong to the nameless section, which comes first.
    sections.sort([](const TEntry& a, const TEntry& b) { return *a.pItem == 0 && *b.pItem != 0; });

    std::string out = Data_->FileComment;
    bool first = true;
    for (const TEntry& section : sections) {
        const TSimpleIni::TKeyVal* keys = ini.GetSection(section.pItem);
        if (!first) out += '\n';
        first = false;
        AppendComment(out, section.pComment);
        if (*section.pItem) out += std::string("[") + section.pItem + "]\n";
        if (!keys) continue;
        std::vector<const TSimpleIni::TKeyVal::value_type*> entries;
        for (const auto& entry : *keys) entries.push_back(&entry);
        std::sort(entries.begin(), entries.end(),
                  [](const auto* a, const auto* b) { return a->first.nOrder < b->first.nOrder; });
        std::unordered_set<std::string> written;
        for (const auto* entry : entries) {
            // A repeated key is never read, so it is not written either.
            if (!written.insert(Fold(entry->first.pItem)).second) continue;
            AppendComment(out, entry->first.pComment);
            out += entry->first.pItem;
            out += '=';
            out += entry->second;
            out += '\n';
        }
    }
    return out;
}

void TIniFile::SaveToFile(const std::string& path) const { WriteFileAtomically(path, SaveToText()); }

void TIniFile::Clear() {
    Data_->Ini.Reset();
    Data_->FileComment.clear();
    Data_->Sections.clear();
}

bool TIniFile::SectionExists(std::string_view section) const {
    return Data_->FindSection(section) != nullptr;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return Data_->FindKey(section, key) != nullptr;
}

std::vector<std::string> TIniFile::ReadSections() const {
    TSimpleIni::TNamesDepend sections;
    Data_->Ini.GetAllSections(sections);
    SortByOrder(sections);
    std::vector<std::string> names;
    for (const TEntry& e : sections) names.emplace_back(e.pItem);
    return names;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> names;
    const auto* index = Data_->FindSection(section);
    if (!index) return names;
    TSimpleIni::TNamesDepend keys;
    Data_->Ini.GetAllKeys(index->Name.c_str(), keys);
    SortByOrder(keys);
    std::unordered_set<std::string> listed;
    for (const TEntry& e : keys) {
        if (listed.insert(Fold(e.pItem)).second) names.emplace_back(Trim(e.pItem));
    }
    return names;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    const auto* entry = Data_->FindKey(section, key);
    if (!entry) return std::string(def);
    return std::string(Unquote(Trim(entry->second)));
}

int64_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int64_t def) const {
    const auto* entry = Data_->FindKey(section, key);
    int64_t value = 0;
    if (!entry || !ParseIniInteger(Unquote(Trim(entry->second)), value)) return def;
    return value;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string sectionName(Trim(section));
    if (Trim(key).empty() || HasLineBreak(sectionName) || HasLineBreak(key)) return;
    value = value.substr(0, value.find_first_of("\r\n"));
    const std::string text(value);
    // A key already there keeps its place and its spelling, as a profile write does.
    const auto* existing = Data_->FindKey(sectionName, key);
    const std::string keyName = existing ? std::string(existing->first.pItem) : std::string(key);
    const auto* stored = Data_->FindSection(sectionName);
    const std::string storedName = stored ? stored->Name : sectionName;
    Data_->Ini.SetValue(storedName.c_str(), keyName.c_str(), text.c_str(), nullptr, true);
    // The write replaced every entry of that spelling with one that keeps the place of the
    // first, so it is now the first of its key (a new key is the only one).
    TData::TSectionIndex& index = Data_->Sections[Fold(sectionName)];
    index.Name = storedName;
    index.Entries = Data_->Ini.GetSection(storedName.c_str());
    if (!index.Entries) return;
    const auto entry = index.Entries->find(TEntry(keyName.c_str()));
    if (entry != index.Entries->end()) index.Keys[Fold(key)] = &*entry;
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int64_t value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::EraseSection(std::string_view section) {
    const auto* index = Data_->FindSection(section);
    if (!index) return;
    Data_->Ini.Delete(index->Name.c_str(), nullptr);
    Data_->Sections.erase(Fold(section));
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    if (!Data_->FindKey(section, key)) return;
    auto& index = Data_->Sections.at(Fold(section));
    const std::string folded = Fold(key);
    // Every spelling of the key: the parser deletes the entries of one spelling at a time,
    // and "X" and "x " differ to it.
    std::vector<std::string> spellings;
    for (const auto& entry : *index.Entries)
        if (Fold(entry.first.pItem) == folded) spellings.emplace_back(entry.first.pItem);
    for (const std::string& spelling : spellings) Data_->Ini.Delete(index.Name.c_str(), spelling.c_str());
    index.Keys.erase(folded);
}

bool ParseIniInteger(std::string_view text, int64_t& value) {
    text = Trim(text);
    int base = 10;
    bool negative = false;
    if (text.starts_with('$')) {
        base = 16;
        text.remove_prefix(1);
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.starts_with('-') || text.starts_with('+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars takes no sign of its own here, so "--1" and "$-1" stay unparsable.
    if (text.empty() || !std::isxdigit(static_cast<unsigned char>(text.front()))) return false;
    uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    constexpr uint64_t Max = std::numeric_limits<int64_t>::max();
    if (magnitude > Max + (negative ? 1 : 0)) return false;
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

}  // namespace ryvorn
