// SPDX-License-Identifier: MIT
#include "app/report_memo.h"

#include "app/main_window_host.h"

namespace ryvorn {

namespace {

// The memo counts lines, so a report that carries line breaks (a dialog's text) stays one
// line of it: each break becomes a blank.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

}  // namespace

void TReportMemo::Add(const std::string& text) {
    const std::string line = OneLine(text);
    if (Lines_.size() > MaxLines - 1) {
        Lines_.pop_front();
        Host_.DeleteFirstReportLine();
    }
    Lines_.push_back(line);
    Host_.AddReportLine(line);
}

void TReportMemo::AddProgress(const std::string& text, const std::string& line) {
    if (!Lines_.empty() && !text.empty() && Lines_.back().find(text) != std::string::npos) {
        Lines_.back() = OneLine(line);
        Host_.ReplaceLastReportLine(Lines_.back());
        return;
    }
    Add(line);
}

}  // namespace ryvorn
