// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/main_window_host.h"

namespace ryvorn::testing {

// The window as the shell's tests see it: every call recorded, the memo mirrored with
// its largest size, posted messages handed to a callback (the test's event loop).
class FakeHost : public TMainWindowHost {
  public:
    // Every caption is kept in the order it was set, so tests can check the sequence.
    std::vector<std::string> Captions;
    std::map<int, std::string> StatusTexts;
    TPanelState PanelState = TPanelState::Offline;
    std::string PanelText;
    int Progress = -1;
    std::deque<std::string> Memo;
    size_t MemoAdds = 0;
    // The peak memo length, which lets tests check that the memo was trimmed from the front.
    size_t LargestMemo = 0;
    std::map<int, bool> Visible;
    int Active = -1;
    bool Timer = false;
    std::string OfflineCaption;
    bool OfflineChecked = false;
    bool OfflineEnabled = true;
    int Relayouts = 0;
    int Beeps = 0;
    struct Message {
        TDialogKind Kind;
        std::string Text;
        unsigned Buttons;
    };
    std::vector<Message> Messages;
    int Questions = 0;
    // The reply that AskWithDontShowAgain gives, after counting the question.
    bool Answer = true;
    // Copied into the caller's "don't show again" flag on each question.
    bool TickDontShowAgain = false;
    // Runs a posted page change or device-id change later (the test's event loop).
    std::function<void(std::function<void()>)> Post;
    std::function<void()> OnPageChange;
    std::function<void()> OnDeviceIdChanged;

    void SetCaption(const std::string& caption) override { Captions.push_back(caption); }
    void SetStatusText(int panel, const std::string& text) override { StatusTexts[panel] = text; }
    void SetStatusPanel(TPanelState state, const std::string& text) override {
        PanelState = state;
        PanelText = text;
    }
    void SetProgress(int percent) override { Progress = percent; }
    void AddReportLine(const std::string& line) override {
        Memo.push_back(line);
        ++MemoAdds;
        LargestMemo = std::max(LargestMemo, Memo.size());
    }
    // Assumes the memo is not empty, as std::deque::back requires.
    void ReplaceLastReportLine(const std::string& line) override { Memo.back() = line; }
    void DeleteFirstReportLine() override { Memo.pop_front(); }
    // Tags 0 to 15 count as pages that exist; any other tag does not.
    bool HasPage(int tag) const override { return tag >= 0 && tag <= 15; }
    void SetPageVisible(int tag, bool visible) override { Visible[tag] = visible; }
    int ActivePageTag() const override { return Active; }
    void SelectPage(int tag) override { Active = tag; }
    // Without both a Post callback and a handler, a posted page change is dropped.
    void PostPageChange() override {
        if (Post && OnPageChange) Post(OnPageChange);
    }
    void PostDeviceIdChanged() override {
        if (Post && OnDeviceIdChanged) Post(OnDeviceIdChanged);
    }
    void StartTimer() override { Timer = true; }
    void StopTimer() override { Timer = false; }
    bool TimerActive() const override { return Timer; }
    void SetOfflineAction(const std::string& caption, bool checked, bool enabled) override {
        OfflineCaption = caption;
        OfflineChecked = checked;
        OfflineEnabled = enabled;
    }
    void UpdateActions() override {}
    void Relayout() override { ++Relayouts; }
    // Acts as a user who accepts: Yes if it is offered, otherwise Ok, otherwise Cancel.
    TDialogButton ShowMessage(TDialogKind kind, const std::string& text, unsigned buttons) override {
        Messages.push_back({kind, text, buttons});
        return (buttons & Yes) ? Yes : (buttons & Ok) ? Ok : Cancel;
    }
    bool AskWithDontShowAgain(const std::string&, bool& dontShowAgain) override {
        ++Questions;
        dontShowAgain = TickDontShowAgain;
        return Answer;
    }
    void Beep() override { ++Beeps; }

    // True if any memo line contains the text anywhere in it.
    bool MemoHas(const std::string& part) const {
        return std::any_of(Memo.begin(), Memo.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
};

}  // namespace ryvorn::testing
