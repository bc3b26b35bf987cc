// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace ryvorn {

class TMainWindowHost;

// The main window's report memo: what failed, what finished, how far a transfer is. It
// keeps the last 100 lines. The memo mirrors the lines it gave the window, so the rules
// are decided here and the window only shows them. Main thread only.
class TReportMemo {
  public:
    static constexpr size_t MaxLines = 100;

    explicit TReportMemo(TMainWindowHost& host) : Host_(host) {}

    // Adds a line (line breaks in it become blanks); a memo full to the brim loses its
    // first line first.
    void Add(const std::string& line);
    // A transfer's progress line: replaces the last line when that line already holds the
    // transfer's text (the same transfer, further on), else adds it.
    void AddProgress(const std::string& text, const std::string& line);

    size_t Count() const { return Lines_.size(); }
    const std::deque<std::string>& Lines() const { return Lines_; }

  private:
    TMainWindowHost& Host_;
    std::deque<std::string> Lines_;
};

}  // namespace ryvorn
