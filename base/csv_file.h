// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ryvorn {

// A text file of records, one per line, fields joined by one separator character (the
// configuration's list separator, ':' for the printer settings). Written fields stand in
// double quotes, a quote inside doubled, so that a field may hold the separator, quotes and
// line breaks and still read back as the one field it was; the reader's scanner takes the
// files people edit by hand as well. Records end in CR LF when written; a reader takes LF
// alone too.
//
// I/O errors are kept (Ok, ErrorText), never thrown. A file opened for writing or
// appending is written on Close, atomically: a failed write leaves the previous file as
// it was.
class TCsvFile {
  public:
    enum class TMode { Read, Append, Write };
    using RecordEvent = std::function<void(TCsvFile& file)>;

    explicit TCsvFile(char separator);
    ~TCsvFile();
    TCsvFile(const TCsvFile&) = delete;
    TCsvFile& operator=(const TCsvFile&) = delete;

    // Read: the whole file; Append: reads to the end counting its records, then writes
    // after them; Write: starts anew. False (and ErrorText) when the file cannot be read.
    bool Open(const std::string& fileName, TMode mode);
    // Reads records from a text in memory.
    void OpenText(std::string text);
    // Writes what a Write or Append file holds. False (and ErrorText) when it could not.
    bool Close();
    // What was written so far (Write or Append).
    const std::string& Text() const { return Text_; }

    bool Ok() const { return Error_.empty(); }
    const std::string& ErrorText() const { return Error_; }
    char Separator() const { return Separator_; }

    void WriteRecord(const std::vector<std::string>& fields);
    // The key and the trimmed value.
    void WriteKeyValue(const std::string& key, const std::string& value);

    // The next record's fields: up to the line end that is not inside a quoted field; false
    // at the end of the file. An empty line gives a record without fields.
    bool ReadRecord(std::vector<std::string>& fields);
    // Reads the next record: true when it has exactly two fields and the first is key
    // (case-sensitive); value takes the second.
    bool ReadKeyValue(const std::string& key, std::string& value);
    bool Eof() const { return Position_ >= Text_.size(); }

    // Records written and read since the file was opened (with those an append found).
    int RecordCount() const { return Records_; }
    RecordEvent OnRecordWritten;
    RecordEvent OnRecordRead;

    // The scanner: spaces between fields are skipped; a separator where a field would
    // begin gives an empty field, one at the end of the line none; an unquoted field runs
    // to the next separator (its trailing spaces kept); a quoted field runs to a quote
    // followed only by spaces up to a separator or the end, a doubled quote in it stands
    // for one quote, and any other quote is kept in the field with what follows it.
    static std::vector<std::string> SplitLine(std::string_view line, char separator);

  private:
    char Separator_;
    TMode Mode_ = TMode::Read;
    std::string FileName_;
    std::string Text_;
    size_t Position_ = 0;
    int Records_ = 0;
    bool Open_ = false;
    std::string Error_;
};

}  // namespace ryvorn
