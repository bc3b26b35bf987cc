// SPDX-License-Identifier: MIT
#include "app/report_memo.h"

#include "app/main_window_host.h"

namespace ryvorn {

void TReportMemo::Add(const std::string& line) {
    if (Lines_.size() > MaxLines - 1) {
        Lines_.pop_front();
        Host_.DeleteFirstReportLine();
    }
    Lines_.push_back(line);
    Host_.AddReportLine(line);
}

void TReportMemo::AddProgress(const std::string& text, const std::string& line) {
    if (!Lines_.empty() && !text.empty() && Lines_.back().find(text) != std::string::npos) {
        Lines_.back() = line;
        Host_.ReplaceLastReportLine(line);
        return;
    }
    Add(line);
}

}  // namespace ryvorn
