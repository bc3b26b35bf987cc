// SPDX-License-Identifier: MIT
// The CSV record file: the scanner, records and key/value records, append and write.
#include "base/csv_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/atomic_file.h"

namespace ryvorn {
namespace {

using Fields = std::vector<std::string>;

// Each row is one line, its separator and the fields expected; inside quotes the separator is
// text, an unclosed quote runs to the end of the line, and quotes may be followed by blanks before
// the next separator.
TEST(CsvFile, ScannerRules) {
    const struct {
        const char* Line;
        char Separator;
        Fields Expected;
    } cases[] = {
        {"", ',', {}},
        {"   ", ',', {}},
        {"a,b", ',', {"a", "b"}},
        {"  a ,  b  ", ',', {"a ", "b  "}},  // leading spaces skipped, trailing kept
        {"a,", ',', {"a"}},                  // a separator at the end adds no field
        {",a", ',', {"", "a"}},
        {"a,,b", ',', {"a", "", "b"}},
        {"\"a,b\",c", ',', {"a,b", "c"}},
        {"\"a\"  ,\"b\"  ", ',', {"a", "b"}},
        {"\"say \"hi\" now\",x", ',', {"say \"hi\" now", "x"}},  // inner quotes kept with what follows
        {"\"open,x", ',', {"open,x"}},
        {"\"\",\"\"", ',', {"", ""}},
        {"MESSAGE:\"Hello: you\":1", ':', {"MESSAGE", "Hello: you", "1"}},
        {"a;b,c", ';', {"a", "b,c"}},
        {"\"a\"\"b\",c", ',', {"a\"b", "c"}},  // a doubled quote is one quote
        {"\"\"\"\"", ',', {"\""}},
    };
    for (const auto& c : cases) EXPECT_EQ(TCsvFile::SplitLine(c.Line, c.Separator), c.Expected) << c.Line;
}

TEST(CsvFile, RecordsKeyValuesCountersAndEvents) {
    // With ';' as the separator, the first line is two quoted fields, the CR before the LF is
    // dropped, and the empty third line is a record with no fields.
    TCsvFile file(';');
    file.OpenText("\"key\";\"value\"\r\nkey;a;b\n\nlast;x");
    int read = 0;
    // The handler is set after OpenText and still counts every record, including the blank one and
    // the reads whose key did not match.
    file.OnRecordRead = [&](TCsvFile&) { ++read; };
    std::string value;
    // ReadKeyValue uses up a record even when it returns false; after the second call, ReadRecord
    // gets the blank line and not "key;a;b".
    EXPECT_TRUE(file.ReadKeyValue("key", value));
    EXPECT_EQ(value, "value");
    EXPECT_FALSE(file.ReadKeyValue("key", value));  // three fields
    Fields fields;
    EXPECT_TRUE(file.ReadRecord(fields));
    EXPECT_TRUE(fields.empty());
    // "last;x" is used up by this failed read too, which is why Eof is already true.
    EXPECT_FALSE(file.ReadKeyValue("Last", value));  // the key is case-sensitive
    EXPECT_TRUE(file.Eof());
    EXPECT_FALSE(file.ReadRecord(fields));
    // Four records were read: the quoted pair, the three-field line, the blank line and "last;x";
    // the read after the end adds none.
    EXPECT_EQ(file.RecordCount(), 4);
    EXPECT_EQ(read, 4);

    const std::string name = ::testing::TempDir() + "csv_file_test.csv";
    std::filesystem::remove(name);
    {
        TCsvFile out(',');
        ASSERT_TRUE(out.Open(name, TCsvFile::TMode::Write));
        int written = 0;
        out.OnRecordWritten = [&](TCsvFile&) { ++written; };
        // Every field is written quoted, even an empty one, and each record ends in CRLF.
        out.WriteRecord({"a", "b c", ""});
        // The value is written trimmed, so "  v  " reaches the file as "v".
        out.WriteKeyValue("k", "  v  ");
        EXPECT_EQ(written, 2);
        ASSERT_TRUE(out.Close());
    }
    EXPECT_EQ(ReadWholeFile(name), "\"a\",\"b c\",\"\"\r\n\"k\",\"v\"\r\n");
    {
        TCsvFile more(',');
        ASSERT_TRUE(more.Open(name, TCsvFile::TMode::Append));
        // Append counts the records already in the file, so RecordCount starts at 2 and goes on
        // from there.
        EXPECT_EQ(more.RecordCount(), 2);
        more.WriteRecord({"c"});
        EXPECT_EQ(more.RecordCount(), 3);
        ASSERT_TRUE(more.Close());
    }
    EXPECT_EQ(ReadWholeFile(name), "\"a\",\"b c\",\"\"\r\n\"k\",\"v\"\r\n\"c\"\r\n");
    std::filesystem::remove(name);

    // Errors are kept, not thrown.
    TCsvFile missing(',');
    EXPECT_FALSE(missing.Open(name, TCsvFile::TMode::Read));
    EXPECT_FALSE(missing.Ok());
    TCsvFile unwritable(',');
    // Opening for Write succeeds although the folder does not exist; the failure shows only at
    // Close, and ErrorText names the path.
    ASSERT_TRUE(unwritable.Open("/nonexistent-folder/x.csv", TCsvFile::TMode::Write));
    unwritable.WriteRecord({"x"});
    EXPECT_FALSE(unwritable.Close());
    EXPECT_NE(unwritable.ErrorText().find("/nonexistent-folder/x.csv"), std::string::npos);
}

TEST(CsvFile, FieldsHoldingSeparatorsQuotesAndLineBreaksComeBackAsWritten) {
    // The fields hold the separator, quotes and line breaks inside quotes; reading the written
    // text back must split them exactly as they were, so no inner quote may be taken as a closing
    // one.
    const std::vector<Fields> records = {
        {"a;b", "c"},
        {"say \"hi\"", "\"", "\"\"", "end\""},
        {"\";", "x\";y", "\" ;"},
        {"two\nlines", "cr\r\nlf", "\n"},
        {"", "  padded  ", " "},
        {"\"\nnext;\"", "last"},
    };
    TCsvFile out(';');
    // An empty name is accepted, and Text() then gives the written records for OpenText to read
    // back.
    ASSERT_TRUE(out.Open({}, TCsvFile::TMode::Write));
    for (const Fields& r : records) out.WriteRecord(r);

    TCsvFile in(';');
    in.OpenText(out.Text());
    Fields fields;
    for (const Fields& r : records) {
        ASSERT_TRUE(in.ReadRecord(fields));
        EXPECT_EQ(fields, r);
    }
    EXPECT_FALSE(in.ReadRecord(fields));
    // RecordCount counts records, not lines; the fields with line breaks span more lines than the
    // six records.
    EXPECT_EQ(in.RecordCount(), static_cast<int>(records.size()));

    // A quote a hand-edited file never closes ends with its line, as before.
    in.OpenText("\"open;x\r\nnext;y\r\n");
    ASSERT_TRUE(in.ReadRecord(fields));
    EXPECT_EQ(fields, Fields({"open;x"}));
    ASSERT_TRUE(in.ReadRecord(fields));
    EXPECT_EQ(fields, Fields({"next", "y"}));
    EXPECT_FALSE(in.ReadRecord(fields));
}

}  // namespace
}  // namespace ryvorn
