// SPDX-License-Identifier: MIT
// The CSV value file: the values of a subtree's readable and writable properties by
// their full names, with the decimal separator they were written with.
#include "base/atomic_file.h"
#include "base/csv_file.h"
#include "base/number_format.h"
#include "config/config_text.h"
#include "config/config_tree.h"
#include "device/modules/transfer_text.h"

namespace ryvorn {

namespace {

const std::string SeparatorKey = "decimal seperator";  // the files have always spelt it so

// Texts taken from the file are shown escaped: a damaged file puts no control bytes into
// a message.
std::string VersionMessage(const std::string& fileName, const std::string& found) {
    return "File " + fileName + " version [" + EscapedText(found) + "] differs from latest version [" +
           TConfigTree::Version + "] information, importing stopped";
}

}  // namespace

std::string TConfigTree::ExportCsvText(const TConfigNode& node) const {
    TCsvFile file(TConfigFormat::ListSeparator());
    file.Open({}, TCsvFile::TMode::Write);
    file.WriteRecord({"version", Version});
    file.WriteRecord({SeparatorKey, std::string(1, TConfigFormat::DecimalSeparator())});
    std::vector<std::string> fields;
    for (TIterator all = node.AllProperties(true); !all.Empty();) {
        const TConfigNodeProperty* property = all.Next();
        if (!property->Readable() || !property->Writable() || !property->HasValue()) continue;
        property->GetCsvFields(fields);
        file.WriteRecord(fields);
    }
    return file.Text();
}

void TConfigTree::ExportCsv(const TConfigNode& node, const std::string& fileName) const {
    try {
        WriteFileAtomically(fileName, ExportCsvText(node));
    } catch (const std::exception&) {
        throw EConfigFileError("Can not write to file " + fileName +
                               ", if used please close the file and try it again");
    }
}

void TConfigTree::ImportCsv(const std::string& fileName, std::vector<std::string>& missing,
                            std::vector<std::string>* errors) {
    std::string text;
    try {
        text = ReadWholeFile(fileName);
    } catch (const std::exception& e) {
        throw EConfigFileError(e.what());
    }
    ImportCsvText(text, fileName, missing, errors);
}

void TConfigTree::ImportCsvText(const std::string& text, const std::string& fileName,
                                std::vector<std::string>& missing, std::vector<std::string>* errors) {
    TCsvFile file(TConfigFormat::ListSeparator());
    file.OpenText(text);
    std::vector<std::string> fields;
    if (!file.ReadRecord(fields) || fields.size() != 2 || fields[0] != "version" ||
        !SameTextIgnoringCase(fields[1], Version)) {
        const std::string found = fields.size() == 2 && fields[0] == "version" ? fields[1] : std::string();
        throw EConfigFileError(VersionMessage(fileName, found));
    }
    TDecimalSeparatorGuard separator(TConfigFormat::DecimalSeparator());
    bool first = true;
    while (file.ReadRecord(fields)) {
        if (first) {
            first = false;
            if (!fields.empty() && fields[0] == SeparatorKey) {
                if (fields.size() >= 2 && !fields[1].empty())
                    TConfigFormat::SetDecimalSeparator(fields[1][0]);
                continue;
            }
            // A file without the separator record: its first record is a value like the others.
        }
        if (fields.empty()) continue;
        TConfigNodeProperty* property = FindProperty(fields[0]);
        if (!property) {
            missing.push_back(fields[0]);
            continue;
        }
        const TValueTextResult result =
            property->SetValueText(fields.size() > 1 ? fields[1] : std::string(), true);
        // An empty text changes nothing and is no fault: an empty text property exports so.
        if (result != TValueTextResult::Ok && result != TValueTextResult::Empty && errors)
            errors->push_back(EscapedText(fields[0]) + ": " + ValueTextResultText(result) + " [" +
                              EscapedText(fields.size() > 1 ? fields[1] : std::string()) + "]");
    }
}

}  // namespace ryvorn
