// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ryvorn {

// The levels of the update output's lines.
enum TUpdateLogLevel : int { ulInfo = 0, ulStatus = 1, ulError = 2 };

struct TUpdateColour {
    std::uint8_t Red = 0, Green = 0, Blue = 0;
    bool operator==(const TUpdateColour&) const = default;
};

// Aqua for information and status lines, red for errors.
TUpdateColour UpdateLogColour(int level);

struct TUpdateLogLine {
    int Level = ulInfo;
    std::string Text;
    bool ReplacesLast = false;  // takes the place of the pane's last line
};

// The update window's output: lines are queued with a level and appended to the pane by
// a timer. A status line that follows another status line replaces it, so that
// consecutive status changes occupy one line of the pane.
class TUpdateLog {
  public:
    void Add(int level, std::string text);
    // The lines queued since the last call, each marked when it replaces the pane's last
    // line; the pane's lines (Lines()) are brought up to date.
    std::vector<TUpdateLogLine> Drain();
    bool Pending() const { return !Queue_.empty(); }
    // The pane's lines as appended so far.
    const std::vector<TUpdateLogLine>& Lines() const { return Lines_; }

  private:
    std::vector<TUpdateLogLine> Queue_;
    std::vector<TUpdateLogLine> Lines_;
};

}  // namespace ryvorn
