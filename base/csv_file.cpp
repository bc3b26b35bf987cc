// SPDX-License-Identifier: MIT
#include "base/csv_file.h"

#include <filesystem>
#include <stdexcept>

#include "base/atomic_file.h"
#include "base/text.h"

namespace ryvorn {
namespace {

bool IsLineEnd(std::string_view text, size_t at) {
    return text[at] == '\n' || (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] == '\n'));
}

// Where the closing quote of a quoted field opened at `open` stands, with the scanner's
// rules: a doubled quote is a quote of the field; a quote followed only by spaces up to
// the separator, a line end (when `lineEnds`) or the end closes it; any other quote
// belongs to the field. npos when the field is not closed.
size_t ClosingQuote(std::string_view text, size_t open, char separator, bool lineEnds) {
    size_t from = open + 1;
    while (true) {
        const size_t quote = text.find('"', from);
        if (quote == std::string_view::npos) return quote;
        if (quote + 1 < text.size() && text[quote + 1] == '"') {
            from = quote + 2;
            continue;
        }
        size_t after = quote + 1;
        while (after < text.size() && text[after] == ' ') ++after;
        if (after >= text.size() || text[after] == separator || (lineEnds && IsLineEnd(text, after)))
            return quote;
        from = quote + 1;
    }
}

// The end of the record starting at `from`: the line end that is not inside a quoted
// field (a quoted field holds line breaks written in it), or the end of the text. A quote
// that is never closed is taken as a plain character, the record ending with its line.
size_t RecordEnd(std::string_view text, size_t from, char separator) {
    bool fieldStart = true;
    size_t i = from;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') return i;
        if (fieldStart && c == ' ') {
            ++i;
        } else if (fieldStart && c == '"') {
            const size_t close = ClosingQuote(text, i, separator, true);
            if (close == std::string_view::npos) {
                const size_t line = text.find('\n', i);
                return line == std::string_view::npos ? text.size() : line;
            }
            i = close + 1;
            fieldStart = false;
        } else {
            fieldStart = c == separator;
            ++i;
        }
    }
    return text.size();
}

// A quoted field's text with its doubled quotes made single again.
void AppendUndoubled(std::string& field, std::string_view text) {
    for (size_t k = 0; k < text.size(); ++k) {
        field += text[k];
        if (text[k] == '"' && k + 1 < text.size() && text[k + 1] == '"') ++k;
    }
}

}  // namespace

TCsvFile::TCsvFile(char separator) : Separator_(separator) {}

TCsvFile::~TCsvFile() = default;

bool TCsvFile::Open(const std::string& fileName, TMode mode) {
    FileName_ = fileName;
    Mode_ = mode;
    Text_.clear();
    Position_ = 0;
    Records_ = 0;
    Error_.clear();
    Open_ = true;
    if (mode == TMode::Write) return true;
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
        while (ReadRecord(fields)) {
        }
        if (!Text_.empty() && Text_.back() != '\n') Text_ += "\r\n";
    }
    return true;
}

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
    if (!Open_) return Ok();
    Open_ = false;
    if (Mode_ == TMode::Read) return Ok();
    try {
        WriteFileAtomically(FileName_, Text_);
    } catch (const std::exception& e) {
        Error_ = e.what();
        return false;
    }
    return true;
}

void TCsvFile::WriteRecord(const std::vector<std::string>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) Text_ += Separator_;
        Text_ += '"';
        // A quote inside is doubled: written alone, the quote and a separator or line end
        // after it would close the field early and the rest would become further fields.
        for (const char c : fields[i]) {
            if (c == '"') Text_ += '"';
            Text_ += c;
        }
        Text_ += '"';
    }
    Text_ += "\r\n";
    ++Records_;
    if (OnRecordWritten) OnRecordWritten(*this);
}

void TCsvFile::WriteKeyValue(const std::string& key, const std::string& value) {
    WriteRecord({key, Trimmed(value)});
}

bool TCsvFile::ReadRecord(std::vector<std::string>& fields) {
    fields.clear();
    if (Eof()) return false;
    const size_t end = RecordEnd(Text_, Position_, Separator_);
    std::string_view line(Text_.data() + Position_, end - Position_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    Position_ = end < Text_.size() ? end + 1 : end;
    fields = SplitLine(line, Separator_);
    ++Records_;
    if (OnRecordRead) OnRecordRead(*this);
    return true;
}

bool TCsvFile::ReadKeyValue(const std::string& key, std::string& value) {
    std::vector<std::string> fields;
    if (!ReadRecord(fields) || fields.size() != 2 || fields[0] != key) return false;
    value = fields[1];
    return true;
}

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
        if (line[i] == '"') {
            const size_t close = ClosingQuote(line, i, separator, false);
            if (close == std::string_view::npos) {
                // An unclosed quote: the rest of the line is the field.
                AppendUndoubled(field, line.substr(i + 1));
                i = n;
            } else {
                AppendUndoubled(field, line.substr(i + 1, close - i - 1));
                size_t after = close + 1;
                while (after < n && line[after] == ' ') ++after;
                i = after < n ? after + 1 : n;
            }
        } else {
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
