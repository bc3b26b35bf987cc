// SPDX-License-Identifier: MIT
// A CSV value file of arbitrary bytes imported into a tree with a property of every kind
// with both list separators: the record reader never yields more than the text holds,
// every value taken shows again, and the decimal separator is the one before the import.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/csv_file.h"
#include "base/number_format.h"
#include "config/config_tree.h"
#include "sim/sim_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ryvorn;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (char separator : {',', ';'}) {
        TCsvFile file(separator);
        file.OpenText(text);
        std::vector<std::string> fields;
        size_t total = 0;
        while (file.ReadRecord(fields)) {
            for (const std::string& field : fields) total += field.size();
        }
        if (total > size) std::abort();

        TConfigFormat::SetListSeparator(separator);
        TConfigTree tree;
        sim::SimConfig::BuildDefaultTree(tree);
        std::vector<std::string> missing, errors;
        try {
            tree.ImportCsvText(text, "fuzz.csv", missing, &errors);
        } catch (const EConfigFileError&) {
        }
        if (TConfigFormat::DecimalSeparator() != '.') std::abort();
        // Whatever was taken exports and imports again with nothing missing.
        const std::string exported = tree.ExportCsvText(tree.Root());
        std::vector<std::string> missingAgain;
        tree.ImportCsvText(exported, "again.csv", missingAgain);
        if (!missingAgain.empty()) std::abort();
    }
    TConfigFormat::SetListSeparator(',');
    return 0;
}
