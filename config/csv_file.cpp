// SPDX-License-Identifier: MIT
#include "config/csv_file.h"

#include <filesystem>
#include <stdexcept>

#include "config/config_text.h"
#include "link/atomic_file.h"

namespace ryvorn {

TCsvFile::TCsvFile(char separator) : Separator_(separator) {}

TCsvFile::~TCsvFile() = default;

bool TCsvFile::Open(const std::string& fileName, TMode mode) {
    // Every Open resets all state, so reopening a file starts over. Write mode starts with empty
    // text, and nothing reaches the disk until Close.
    FileName_ = fileName;
    Mode_ = mode;
    Text_.clear();
    Position_ = 0;
    Records_ = 0;
    Error_.clear();
    Open_ = true;
    if (mode == TMode::Write) return true;
    // Append to a file that does not exist behaves like Write.
    if (mode == TMode::Append && !std::filesystem::exists(fileName)) return true;
    try {
        Text_ = ReadWholeFile(fileName);
    } catch (const std::exception& e) {
        Error_ = e.what();
        Open_ = false;
        return false;
    }
    if (mode == TMode::Append) {
        // Count what is there, then write after it on a line of its own.
        std::vector<std::string> fields;
        // Reading through the old text makes Records_ count the records already there and leaves
        // Position_ at the end; OnRecordRead fires for each of them.
        while (ReadRecord(fields)) {
        }
        // An empty file gets no line break, so the first record starts at the top.
        if (!Text_.empty() && Text_.back() != '\n') Text_ += "\r\n";
    }
    return true;
}

// Read mode from memory: Close later writes nothing, because Mode_ is Read.
void TCsvFile::OpenText(std::string text) {
    FileName_.clear();
    Mode_ = TMode::Read;
    Text_ = std::move(text);
    Position_ = 0;
    Records_ = 0;
    Error_.clear();
    Open_ = true;
}

bool TCsvFile::Close() {
    // Closing a second time writes nothing again and only reports the stored state.
    if (!Open_) return Ok();
    Open_ = false;
    if (Mode_ == TMode::Read) return Ok();
    try {
        // Write and Append put the whole text in place at once. On failure Error_ holds the
        // message, and the file already counts as closed.
        WriteFileAtomically(FileName_, Text_);
    } catch (const std::exception& e) {
        Error_ = e.what();
        return false;
    }
    return true;
}

void TCsvFile::WriteRecord(const std::vector<std::string>& fields) {
    // Every field is wrapped in quotes. For example, {"a", "1"} with ';' gives "a";"1" and a CR LF
    // line end.
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) Text_ += Separator_;
        Text_ += '"';
        Text_ += fields[i];
        Text_ += '"';
    }
    Text_ += "\r\n";
    ++Records_;
    if (OnRecordWritten) OnRecordWritten(*this);
}

void TCsvFile::WriteKeyValue(const std::string& key, const std::string& value) {
    // Only the value is trimmed; the key goes out as given.
    WriteRecord({key, Trimmed(value)});
}

bool TCsvFile::ReadRecord(std::vector<std::string>& fields) {
    fields.clear();
    // One record per line, and a quoted field cannot span lines. A blank line still counts as a
    // record, with no fields.
    if (Eof()) return false;
    size_t end = Text_.find('\n', Position_);
    if (end == std::string::npos) end = Text_.size();
    std::string_view line(Text_.data() + Position_, end - Position_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Moves past the LF, or stays at the end when the last line has none.
    Position_ = end < Text_.size() ? end + 1 : end;
    fields = SplitLine(line, Separator_);
    ++Records_;
    if (OnRecordRead) OnRecordRead(*this);
    return true;
}

bool TCsvFile::ReadKeyValue(const std::string& key, std::string& value) {
    std::vector<std::string> fields;
    // One record is used up even when it does not match the key.
    if (!ReadRecord(fields) || fields.size() != 2 || fields[0] != key) return false;
    value = fields[1];
    return true;
}

// Spaces before each field are skipped. A separator right after another gives an empty field, but
// a separator at the end of a line adds none: ";a" gives {"", "a"}, while "a;" gives {"a"}.
std::vector<std::string> TCsvFile::SplitLine(std::string_view line, char separator) {
    std::vector<std::string> fields;
    size_t i = 0;
    const size_t n = line.size();
    while (true) {
        while (i < n && line[i] == ' ') ++i;
        if (i >= n) break;
        if (line[i] == separator) {
            fields.emplace_back();
            ++i;
            continue;
        }
        std::string field;
        // A quote closes the field only when it is followed by optional spaces and then the
        // separator or the line end; other quotes stay in the text. For example, "a"b";x gives a"b
        // then x, and doubled quotes stay doubled.
        if (line[i] == '"') {
            size_t from = i + 1;
            while (true) {
                const size_t quote = line.find('"', from);
                if (quote == std::string_view::npos) {
                    // An unclosed quote: the rest of the line is the field.
                    field.append(line.substr(from));
                    i = n;
                    break;
                }
                size_t after = quote + 1;
                while (after < n && line[after] == ' ') ++after;
                if (after >= n || line[after] == separator) {
                    field.append(line.substr(from, quote - from));
                    i = after < n ? after + 1 : n;
                    break;
                }
                field.append(line.substr(from, quote + 1 - from));
                from = quote + 1;
            }
        } else {
            // An unquoted field runs to the next separator and keeps its trailing spaces.
            const size_t next = line.find(separator, i);
            const size_t stop = next == std::string_view::npos ? n : next;
            field.assign(line.substr(i, stop - i));
            i = next == std::string_view::npos ? n : next + 1;
        }
        fields.push_back(std::move(field));
    }
    return fields;
}

}  // namespace ryvorn
