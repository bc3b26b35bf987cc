// SPDX-License-Identifier: MIT
#include "views/scope_controller.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/byte_reader.h"
#include "device/modules/scope_module.h"

namespace ryvorn {

TScopeController::TScopeController(TOxSbcScopeModule& module) : Module_(module) { Settings.Interval = 10; }

void TScopeController::SetSlotKind(size_t slot, TScopeKind kind) {
    if (slot >= Slots.size()) return;
    Slots[slot].Kind = kind;
    Slots[slot].Index = kind == TScopeKind::None ? 0 : ClampIndex(kind, Slots[slot].Index);
}

void TScopeController::RequestSetup() {
    SetupPending_ = true;
    Module_.AvailabilityRequest = true;
}

void TScopeController::Start(uint16_t idCode) {
    // The module keeps one record for what is read and what is written: a set-up read
    // still on its way would overwrite the descriptors stored for the start.
    if (Running_ || Pending_ || SetupPending_) return;
    StartSlots_ = Slots;
    StartInterval_ = Settings.Interval;
    StartIdCode_ = idCode;
    TScopeDescriptors descriptors{};
    for (size_t i = 0; i < Slots.size(); ++i) descriptors[i] = EncodeDescriptor(Slots[i]);
    Module_.StoreChannels(descriptors);
    Module_.StoreSettings(Settings);
    Module_.StoreControl(ScopeStart + (TriggerEnabled ? ScopeStartTriggered : ScopeStartFree));
    Stopping_ = false;
    Pending_ = true;
    Module_.WriteChannelsRequest = true;
}

void TScopeController::Stop() {
    if (!Running_) return;
    Module_.ReadBufferRequest = false;
    Module_.StoreControl(ScopeStop);
    Stopping_ = true;
    Pending_ = true;
    Module_.WriteControlRequest = true;
}

void TScopeController::AbandonChain() {
    const bool pending = Pending_ || SetupPending_;
    Pending_ = false;
    SetupPending_ = false;
    if (Running_ && Stopping_) {
        StopHandling();
    } else if (pending) {
        Changed();
    }
}

bool TScopeController::Resume(uint16_t idCode) {
    if (!Running_) return true;
    if (idCode != RunIdCode_) {
        EndRun();
        return false;
    }
    if (Pending_) {
        Stop();  // the stop's control write was cancelled with the page
    } else {
        Module_.ReadBufferRequest = true;
    }
    return true;
}

bool TScopeController::EndRun() {
    Pending_ = false;
    SetupPending_ = false;
    if (!Running_) return false;
    Module_.ReadBufferRequest = false;
    StopHandling();
    return true;
}

void TScopeController::ModuleUpdated(uint8_t function) {
    const TOxModuleStatus status = Module_.Status();
    if (function == ofAvailability && status == TOxModuleStatus::NotPresent) {
        SetupPending_ = false;
        if (OnUnavailable) OnUnavailable();
        return;
    }
    if (status != TOxModuleStatus::Ok) {
        // The module asks for its availability again after no answer; the set-up read is
        // given up instead, so Start (enabled again) is not overtaken by a late set-up read
        // that would overwrite what Start stored.
        if (function == ofAvailability) Module_.AvailabilityRequest = false;
        if (function == ofAvailability || function == TOxSbcScopeModule::ofReadSettings ||
            function == TOxSbcScopeModule::ofReadChannels)
            SetupPending_ = false;
        if (OnFailure) OnFailure(function);
        return;
    }
    // Answers of a set-up read or a chain that was given up (or never asked for) are
    // late: they neither change the fields nor go on with the chain.
    switch (function) {
        case ofAvailability:
            if (SetupPending_) Module_.ReadSettingsRequest = true;
            break;
        case TOxSbcScopeModule::ofReadSettings:
            if (!SetupPending_) break;
            ShowSettings();
            Module_.ReadChannelsRequest = true;
            break;
        case TOxSbcScopeModule::ofReadChannels:
            if (!SetupPending_) break;
            SetupPending_ = false;
            ShowChannels();
            break;
        case TOxSbcScopeModule::ofWriteChannels:
            if (Pending_) Module_.WriteSettingsRequest = true;
            break;
        case TOxSbcScopeModule::ofWriteSettings:
            if (Pending_) Module_.ReadInformationRequest = true;
            break;
        case ofInfo:
            // The information is shown whenever it is read (the command line reads it on
            // its own); only a start goes on with it.
            ShowInfo();
            // The information read during a run (or after its stop) is no step of a chain.
            if (Pending_ && !Running_) Module_.WriteControlRequest = true;
            break;
        case ofUpdate:
            if (Pending_) ControlSent();
            break;
        case ofRead: SamplesReceived(); break;
        default: break;
    }
}

void TScopeController::ShowSettings() {
    Settings = Module_.Snapshot().Settings;
    Changed();
}

void TScopeController::ShowChannels() {
    const TScopeDescriptors descriptors = Module_.Snapshot().Channels;
    for (size_t i = 0; i < Slots.size(); ++i) Slots[i] = DecodeDescriptor(descriptors[i]);
    Changed();
}

void TScopeController::ShowInfo() {
    Info = Module_.Snapshot().Info;
    InfoRead_ = std::chrono::steady_clock::now();
    char text[64];
    const auto line = [&](const char* format, long long v) {
        std::snprintf(text, sizeof text, format, v);
        return std::string(text);
    };
    InfoList = {line("Status       : %lld", Info.Status),     line("First        : %lld", Info.First),
                line("Avail        : %lld", Info.Avail),      line("Sample Size  : %lld", Info.SampleSize),
                line("Buffer Size  : %lld", Info.BufferSize), line("Sample Count : %lld", Info.SampleCount)};
    if (Info.SampPerSec > 0) InfoList.push_back(line("Samp/sec     : %lld", Info.SampPerSec));
    Changed();
}

void TScopeController::ControlSent() {
    Pending_ = false;
    if (Running_ && Stopping_) {
        StopHandling();
        // The figures the run ended with, rather than those read before it began.
        Module_.ReadInformationRequest = true;
    } else if (!Running_ && !Stopping_) {
        StartHandling();
    }
}

void TScopeController::StartHandling() {
    StartMoment = ScopeMomentNow();
    Channels.Clear();
    Cursor = {};
    // What Start sent, not what the fields were changed to while the controller answered.
    RunSlots_ = StartSlots_;
    RunIdCode_ = StartIdCode_;
    RunInterval_ = StartInterval_;
    ChannelSlots_.clear();
    for (size_t i = 0; i < RunSlots_.size(); ++i) {
        if (RunSlots_[i].Kind != TScopeKind::None) ChannelSlots_.push_back(i);
    }
    // The controller's record size names the channels; never more than the slots set up.
    const size_t count = std::min<size_t>(std::lround(Info.SampleSize / 4.0), ChannelSlots_.size());
    ChannelSlots_.resize(count);
    for (size_t slot : ChannelSlots_) {
        TScopeChannel c;
        c.Color = SlotColours[slot];
        c.Description = SlotDescription(RunSlots_[slot]);
        Channels.Items.push_back(std::move(c));
    }
    Range = ApplyAxisFields(Range);
    ValuesFixed_ = false;
    Module_.ResetBufferState();
    Module_.ReadBufferRequest = true;
    TimeCounter_ = 0;
    Records_ = 0;
    Lost_ = 0;
    NextPosition_ = 0;
    Gaps.clear();
    FileName.clear();
    ++Runs_;
    SetRunning(true);
}

void TScopeController::StopHandling() {
    Stopping_ = false;
    ++Runs_;
    // Fitted before the view hears of the stop, so it shows the fitted ranges.
    ApplyBestFit();
    SetRunning(false);
}

void TScopeController::SamplesReceived() {
    // A buffer answer after the run ended (or before one started) belongs to no run: the
    // channels may be a filter's or a file's by now.
    if (!Running_) return;
    const TScopeBufferState buffer = Module_.TakeBuffer();
    InfoLines[0] = (buffer.StatusWord & ScopeStatusRunning) != 0 ? "Run"
                   : (buffer.StatusWord & ScopeStatusArmed) != 0 ? "Trigger armed"
                                                                 : "Stop";
    const size_t size = Info.SampleSize;
    // Only the records the data holds: a completion handed over again finds them taken
    // (the count stays for the next request), and must not move the time on.
    const size_t count = size == 0 ? buffer.Count : std::min<size_t>(buffer.Count, buffer.Data.size() / size);
    const size_t channels = std::min(Channels.Items.size(), ChannelSlots_.size());
    const int64_t step = RunInterval_ == 0 ? 1 : RunInterval_;
    if (count > 0) {
        // The reply's position is that of the record after its last one; its first record
        // is count before it. Records between the one asked for and that first one fell out
        // of the controller's buffer unread (the page was away longer than the buffer
        // lasts): their time goes by, so the samples after them keep their true times.
        const auto first = static_cast<uint16_t>(buffer.Position - count);
        const auto lost = static_cast<uint16_t>(first - NextPosition_);
        if (lost > 0 && TimeCounter_ <= std::numeric_limits<int32_t>::max()) {
            const int64_t from = Records_ > 0 ? TimeCounter_ - step : 0;
            TimeCounter_ += int64_t{lost} * step;
            Lost_ += lost;
            Gaps.push_back({from, TimeCounter_});
        }
        NextPosition_ = buffer.Position;
    }
    for (size_t r = 0; r < count; ++r) {
        // Sample times are 32-bit: a run that reaches their end keeps what it has rather
        // than wrapping to negative times out of order.
        if (TimeCounter_ > std::numeric_limits<int32_t>::max()) break;
        // A record holds a big-endian word for each channel, in order; the channels the
        // data ends before have no sample.
        TByteReader record(buffer.Data);
        record.Seek(size * r);
        for (size_t i = 0; i < channels; ++i) {
            const uint32_t raw = record.U32BE();
            if (!record.Ok()) break;
            const int32_t value = ConvertSample(RunSlots_[ChannelSlots_[i]].Kind, raw);
            Channels.Items[i].Append(static_cast<int32_t>(TimeCounter_), value);
        }
        TimeCounter_ += step;
        ++Records_;
    }
    // The buffer is read every polling cycle; its information only now and then, so the
    // info list follows the run without doubling the traffic.
    if (std::chrono::steady_clock::now() - InfoRead_ >= InfoPeriod) {
        InfoRead_ = std::chrono::steady_clock::now();
        Module_.ReadInformationRequest = true;
    }
    if (count > 0 && ValuesFollowRun()) FollowValues();
    if (count > 0) Changed();
}

void TScopeController::SetRunning(bool running) {
    Running_ = running;
    Scrolling = running;
    if (running) {
        Cursor.On = false;
        InfoLines = {};
    } else {
        InfoLines[0] = "Stop";
        RefreshInfo();
    }
    Changed();
}

double TScopeController::SampleRate() const {
    if (RunInterval_ != 0) return 1000.0 / RunInterval_;
    return Info.SampPerSec;
}

void TScopeController::ApplyAxis(const TScopeRange& fields) {
    Range = ApplyAxisFields(fields);
    ValuesFixed_ = Running_;
}

void TScopeController::SetRange(const TScopeRange& range) {
    Range = ClampRange(range);
    ValuesFixed_ = Running_;
}

void TScopeController::FollowValues() {
    // The best fit's value range (the extremes with a tenth to spare, made nice); the time
    // axis is left to the scrolling.
    if (auto fit = BestFit(Channels, RunInterval_)) {
        Range.YLow = fit->YLow;
        Range.YHigh = fit->YHigh;
    }
}

void TScopeController::ApplyBestFit() {
    if (auto fit = BestFit(Channels, RunInterval_)) Range = *fit;
}

void TScopeController::ToggleCursor() {
    ryvorn::ToggleCursor(Cursor, Channels, Range);
    RefreshInfo();
}

void TScopeController::MoveCursor(int delta) {
    ryvorn::MoveCursor(Cursor, Channels, Range, delta);
    RefreshInfo();
}

void TScopeController::SetActiveChannel(size_t channel) {
    if (channel >= Channels.Count()) return;
    const bool on = Cursor.On;
    Cursor.On = false;
    Channels.Active = channel;
    if (on) ryvorn::ToggleCursor(Cursor, Channels, Range);
    RefreshInfo();
}

bool TScopeController::ZoomAt(int64_t c, int factor) { return Zoom(Range, c, factor, Scrolling); }

void TScopeController::RefreshInfo() {
    if (Running_ || Channels.Items.empty()) return;
    const auto lines = CursorInfoLines(Cursor, Channels);
    for (size_t i = 0; i < lines.size(); ++i) InfoLines[i + 1] = lines[i];
}

TScopeTrace TScopeController::Trace() const {
    TScopeTrace t;
    t.Interval = RunInterval_;
    t.StartMoment = StartMoment;
    t.Range = Range;
    for (const auto& c : Channels.Items) t.Channels.push_back({c.Description, c.Color, c.Buffer.Samples()});
    return t;
}

void TScopeController::LoadTrace(const TScopeTrace& trace) {
    if (trace.Interval) {
        // The interval field's range: a file's negative interval would run the time axis,
        // the best fit and the sample rate backwards.
        Settings.Interval = static_cast<uint16_t>(std::clamp<int32_t>(*trace.Interval, 0, 0xFFFF));
        RunInterval_ = Settings.Interval;
    }
    // A file does not tell the rate of a run at interval 0: the controller's Samp/sec of an
    // earlier run would scale its spectrum wrongly (the filter panel's speed stands in).
    Info.SampPerSec = 0;
    StartMoment = trace.StartMoment;
    Range = ClampRange(trace.Range);
    Channels.Clear();
    Cursor = {};
    for (const auto& tc : trace.Channels) {
        TScopeChannel c;
        c.Description = tc.Description;
        c.Color = tc.Color;
        for (const auto& s : tc.Samples) c.Append(s.Time, s.Value);
        Channels.Items.push_back(std::move(c));
    }
    Gaps.clear();
    Lost_ = 0;
    if (trace.Interval && !Channels.Items.empty())
        Gaps = FindGaps(Channels.Items[0].Buffer, RunInterval_ == 0 ? 1 : RunInterval_);
    ChannelSlots_.clear();
    for (size_t i = 0; i < Slots.size(); ++i) {
        if (i >= Channels.Items.size()) {
            Slots[i] = {};
            continue;
        }
        const std::string& d = Channels.Items[i].Description;
        const size_t colon = d.find(':');
        const auto trim = [](std::string s) {
            const size_t b = s.find_first_not_of(' ');
            const size_t e = s.find_last_not_of(' ');
            return b == std::string::npos ? std::string{} : s.substr(b, e - b + 1);
        };
        const std::string kind = trim(d.substr(0, colon));
        const std::string index = colon == std::string::npos ? std::string{} : trim(d.substr(colon + 1));
        if (auto k = KindFromText(kind)) Slots[i].Kind = *k;
        int32_t n = 0;
        const auto [p, ec] = std::from_chars(index.data(), index.data() + index.size(), n);
        Slots[i].Index = ec == std::errc() && p == index.data() + index.size() ? n : 0;
        ChannelSlots_.push_back(i);
    }
    Running_ = false;
    Scrolling = false;
    InfoLines[0] = "Stop";
    RefreshInfo();
    Changed();
}

void TScopeController::Changed() {
    if (OnChanged) OnChanged();
}

}  // namespace ryvorn
