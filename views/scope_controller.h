// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "device/module_status.h"
#include "device/modules/scope_data.h"
#include "views/scope_channel.h"
#include "views/scope_ranges.h"
#include "views/scope_trace_file.h"

namespace ryvorn {

class TOxSbcScopeModule;

// The scope page's rules without the page: the set-up fields, the chain of module
// operations that reads the set-up, starts and stops a run, the records turned into
// channels, the ranges, the cursor and the trace file.
//
// The chain follows the module's answers: ModuleUpdated is called with each completed
// operation's function code (on the thread that owns the controller) and raises the
// module's next request flag.
//   availability → read settings (ShowSettings) → read channels (ShowChannels)
//   Start: write channels → write settings → read information (ShowInfo) → write control → ControlSent
//   Stop: the buffer reading ends → write control → ControlSent
//   running: a buffer read every polling cycle → SamplesReceived
class TScopeController {
  public:
    explicit TScopeController(TOxSbcScopeModule& module);

    // The set-up fields.
    std::array<TScopeSlot, ScopeSlotCount> Slots{};
    TScopeSettings Settings;  // the trigger channel 0-based
    bool TriggerEnabled = false;

    // A slot's kind change: the index is kept inside the kind's range.
    void SetSlotKind(size_t slot, TScopeKind kind);

    // Asks for the controller's set-up (raises the availability request).
    void RequestSetup();
    // The set-up asked for has not come in yet (nor failed).
    bool SetupPending() const { return SetupPending_; }
    // Start pressed while stopped: the descriptors, settings and start word stored, the
    // chain started. Nothing while running, while a chain is on its way or while the set-up
    // is being read. The run is built from the set-up sent here, whatever the fields hold
    // when the controller answers; idCode names the controller it is started on.
    void Start(uint16_t idCode = 0);
    // Stop pressed while running.
    void Stop();
    // A module operation completed; function is its function code.
    void ModuleUpdated(uint8_t function);
    // A step of the start or stop chain failed (or was cancelled): a start is given up
    // and the view stays stopped; a stop ends the run in the view all the same (the
    // buffer is no longer read), so the view never shows a run that is not being read.
    // A set-up read on its way is forgotten too.
    void AbandonChain();
    // A start or stop was asked for and its chain has not ended yet.
    bool ChainPending() const { return Pending_; }
    // The page comes back to a run after its requests were cancelled. On the controller the
    // run was started on, the run goes on reading (a stop under way is asked again): true.
    // Another controller answers now: the run is ended in the view (EndRun): false.
    bool Resume(uint16_t idCode);
    // The run can no longer be read (the link went off-line, another controller answers):
    // it ends in the view as a stop does, its samples kept and fitted; the buffer is no
    // longer read. Chains on their way are forgotten. True when a run was ended.
    bool EndRun();

    bool Running() const { return Running_; }
    // The start chain's last step was sent (a run is set up), or a stop was answered.
    int Runs() const { return Runs_; }
    // A run in progress or done: its channels, ranges and cursor.
    TScopeChannels Channels;
    TScopeRange Range;
    TScopeCursor Cursor;
    bool Scrolling = false;
    // The info lines: "Idle" and five empty lines at first.
    std::array<std::string, 6> InfoLines{"Idle"};
    TScopeInfo Info;
    // The controller's buffer information as the info list shows it. Read before a run
    // starts, again at most once per InfoPeriod while it runs (what the controller holds
    // and has sampled moves on with every record), and once more when it stops.
    std::vector<std::string> InfoList;
    std::chrono::steady_clock::duration InfoPeriod = std::chrono::seconds(1);
    double StartMoment = 0;
    std::string FileName;
    // The interval of the run shown (or loaded).
    int32_t RunInterval() const { return RunInterval_; }
    // Samples per second of the run: 1000 / interval, or the controller's Samp/sec at 0.
    double SampleRate() const;
    // Records received in the run (each counts once, whatever its channels).
    uint64_t Records() const { return Records_; }
    // Records the controller dropped before they were read (its buffer ran over while the
    // page was away). Their time passes all the same: the samples after such a gap carry
    // their true times, in the traces as in the trace file.
    uint64_t Lost() const { return Lost_; }
    // Where time passed without samples: in a run, each stretch of lost records; in a
    // loaded trace that names its interval, each step between samples of channel 1 longer
    // than the interval.
    std::vector<TScopeGap> Gaps;

    // The axis fields applied (also done at the start of a run).
    void ApplyAxis(const TScopeRange& fields);
    // A range from the mouse (pan, rubber band) or the fields, kept within ScopeRangeLimit.
    void SetRange(const TScopeRange& range);
    // During a run the value axis follows the samples read so far, until the operator sets
    // a range (fields, pan, rubber band) while it runs.
    bool ValuesFollowRun() const { return Running_ && !ValuesFixed_; }
    // Best fit over the channels; nothing without channels.
    void ApplyBestFit();
    void ToggleCursor();
    void MoveCursor(int delta);
    // The active channel changes: the cursor goes off and on again on the new channel.
    void SetActiveChannel(size_t channel);
    // Zoom around time c (ZoomIn or ZoomOut); true when applied.
    bool ZoomAt(int64_t c, int factor);
    // The info lines of the stopped state (channel, minimum, maximum, cursor).
    void RefreshInfo();

    // The run as a trace, and a trace loaded into the view (slots follow its channels).
    TScopeTrace Trace() const;
    void LoadTrace(const TScopeTrace& trace);

    // Events for the page.
    std::function<void()> OnChanged;                  // repaint, fields and enabling
    std::function<void()> OnUnavailable;              // the controller has no scope
    std::function<void(uint8_t function)> OnFailure;  // an operation of the chain failed

    // The channel a record column belongs to: channel i is the (i+1)-th slot that is not NONE.
    const std::vector<size_t>& ChannelSlots() const { return ChannelSlots_; }

  private:
    void ShowSettings();
    void ShowChannels();
    void ShowInfo();
    void ControlSent();
    void SamplesReceived();
    void StartHandling();
    void StopHandling();
    void SetRunning(bool running);
    void FollowValues();
    void Changed();

    TOxSbcScopeModule& Module_;
    bool Running_ = false;
    bool Stopping_ = false;
    bool Pending_ = false;
    bool SetupPending_ = false;
    int Runs_ = 0;
    int32_t RunInterval_ = 10;
    int64_t TimeCounter_ = 0;
    uint64_t Records_ = 0;
    bool ValuesFixed_ = false;
    uint64_t Lost_ = 0;
    // Where the next record read should sit in the controller's 16-bit record numbering.
    uint16_t NextPosition_ = 0;
    std::chrono::steady_clock::time_point InfoRead_{};
    std::vector<size_t> ChannelSlots_;
    // The set-up a start sent, and the slots of the run it became.
    std::array<TScopeSlot, ScopeSlotCount> StartSlots_{};
    int32_t StartInterval_ = 10;
    uint16_t StartIdCode_ = 0;
    std::array<TScopeSlot, ScopeSlotCount> RunSlots_{};
    uint16_t RunIdCode_ = 0;
};

}  // namespace ryvorn
