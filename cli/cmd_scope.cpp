// SPDX-License-Identifier: MIT
// The "scope" subcommand: the controller's sampling scope set up, run for a number of
// samples and saved as a trace file.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/field_output.h"
#include "cli/stop_signals.h"
#include "device/json_text.h"
#include "device/modules/scope_module.h"
#include "device/sbc_device.h"
#include "views/scope_controller.h"

namespace ryvorn::cli {

namespace {

using Clock = std::chrono::steady_clock;

// Negative Interval and zero Trigger mean not given, and zero Samples means no run. AboveGiven and
// BelowGiven are set by the callback from the option counts, because any int64 is a valid level.
struct ScopeOptions {
    std::vector<std::string> Channels;
    int Interval = -1;
    int Trigger = 0;
    int64_t Above = 0, Below = 0;
    bool AboveGiven = false, BelowGiven = false;
    size_t Samples = 0;
    double Seconds = 30;
    std::string Out;
    bool Json = false;
};

// KIND as the command line names it: the kind's text with "_" for the blank, any case.
std::optional<TScopeKind> ParseKind(std::string text) {
    // The text is upper-cased with '_' turned into a blank, so "ext_register" becomes "EXT
    // REGISTER" before the kind lookup. NONE is matched here before KindFromText is asked.
    for (char& c : text) c = c == '_' ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (text == "NONE") return TScopeKind::None;
    return KindFromText(text);
}

// This is the inverse of ParseKind's spelling: the kind's text with blanks turned into '_', as
// used in the JSON "kind" field.
std::string KindWord(TScopeKind kind) {
    std::string text = KindInfo(kind).Text;
    std::replace(text.begin(), text.end(), ' ', '_');
    return text;
}

// SLOT=KIND:INDEX (NONE without an index); an empty text when it is good, else why not.
std::string ParseChannel(const std::string& text, size_t& slot, TScopeSlot& value) {
    const size_t eq = text.find('=');
    const auto usage =
        "--channel takes SLOT=KIND:INDEX (SLOT 1 to 10; KIND REGISTER, EXT_REGISTER, INDICATOR, "
        "INPUT, OUTPUT, MERKER or NONE): \"" +
        text + "\"";
    if (eq == std::string::npos) return usage;
    int n = 0;
    const std::string slotText = text.substr(0, eq);
    const auto [p, ec] = std::from_chars(slotText.data(), slotText.data() + slotText.size(), n);
    // The slot must be all digits and between 1 and 10; "+1", "1x" and "11" give the usage text.
    // It is stored zero-based, so "2=INPUT:3" sets slot index 1.
    if (ec != std::errc() || p != slotText.data() + slotText.size() || n < 1 || n > 10) return usage;
    slot = static_cast<size_t>(n - 1);
    const std::string rest = text.substr(eq + 1);
    const size_t colon = rest.find(':');
    const auto kind = ParseKind(rest.substr(0, colon));
    if (!kind) return usage;
    // value is filled before the index checks. The caller uses it only when the returned text is
    // empty.
    value = {*kind, 0};
    // NONE takes no index: "3=NONE" is good and "3=NONE:0" gives the usage text. Every other kind
    // needs ":INDEX".
    if (*kind == TScopeKind::None) return colon == std::string::npos ? "" : usage;
    if (colon == std::string::npos) return usage;
    const std::string indexText = rest.substr(colon + 1);
    int32_t index = 0;
    const auto [q, ec2] = std::from_chars(indexText.data(), indexText.data() + indexText.size(), index);
    if (ec2 != std::errc() || q != indexText.data() + indexText.size() || indexText.empty()) return usage;
    const auto& k = KindInfo(*kind);
    // The index must lie in the kind's own range from KindInfo. The message names that range
    // rather than repeating the usage.
    if (index < k.First || index > k.Last) {
        return "--channel " + text + ": " + k.Text + " takes the indexes " + std::to_string(k.First) +
               " to " + std::to_string(k.Last);
    }
    value.Index = index;
    return "";
}

// Ctrl-C or SIGTERM during the command: raised on the signal thread, seen by the driver
// between two exchanges, and it cuts short the pause between empty buffer reads.
class ScopeInterrupt {
  public:
    // The flag is set under the lock before notifying, so a Pause that starts later sees it at
    // once and does not wait.
    void Raise() {
        {
            std::lock_guard lock(Mutex_);
            Raised_ = true;
        }
        Wake_.notify_all();
    }
    bool Raised() const {
        std::lock_guard lock(Mutex_);
        return Raised_;
    }
    // Waits for the pause, or until the command is interrupted.
    void Pause(std::chrono::milliseconds pause) {
        std::unique_lock lock(Mutex_);
        // The predicate makes the wait end early on Raise and ignore spurious wakeups. It returns
        // at the latest after the pause.
        Wake_.wait_for(lock, pause, [this] { return Raised_; });
    }

  private:
    mutable std::mutex Mutex_;
    std::condition_variable Wake_;
    bool Raised_ = false;
};

// AnyRequest is true while any of the module's request flags is still set. When none is set, Run
// reports Idle, since Process would have nothing to do.
bool AnyRequest(TOxSbcScopeModule& m) {
    return m.AvailabilityRequest || m.ReadSettingsRequest || m.WriteSettingsRequest ||
           m.ReadChannelsRequest || m.WriteChannelsRequest || m.WriteControlRequest || m.ReadBufferRequest ||
           m.ReadInformationRequest;
}

// Drives the module as the worker's polling cycles do, on this thread, until done()
// holds, a step of the chain failed, nothing is asked any more or the deadline passed.
// A buffer read that brought nothing waits a little before the next, as the samples
// come at the interval.
class ScopeDriver {
  public:
    ScopeDriver(CliContext& ctx, TOxSbcScopeModule& module, TScopeController& controller,
                ScopeInterrupt& interrupt)
        : Ctx_(ctx), Module_(module), Controller_(controller), Interrupt_(interrupt) {
        // After a buffer read LastRecords_ holds the number of records it brought, or 0 if it
        // failed, and every update is then passed on to the controller.
        Module_.OnUpdate = [this](TOxModule&, uint8_t function) {
            // A failed read brought nothing either: the next waits as after an empty one.
            if (function == ofRead)
                LastRecords_ = Module_.Status() == TOxModuleStatus::Ok ? Module_.Snapshot().Buffer.Count : 0;
            Controller_.ModuleUpdated(function);
        };
        Controller_.OnFailure = [this](uint8_t function) {
            Reason_ = Module_.LastFailureReport(function);
            // A failed buffer read is asked again; any other failure ends the chain.
            if (function != ofRead) Failed_ = true;
        };
        Controller_.OnUnavailable = [this] {
            Reason_ = "the controller has no scope";
            Failed_ = true;
        };
    }
    // The callbacks capture this, so they are cleared before the driver goes away.
    ~ScopeDriver() {
        Module_.OnUpdate = nullptr;
        Controller_.OnFailure = nullptr;
        Controller_.OnUnavailable = nullptr;
    }

    enum class Outcome { Done, Failed, Idle, TimedOut, Interrupted };
    // The stop that follows an interruption passes interruptible false: it must go out.
    template <class Done>
    Outcome Run(Clock::time_point deadline, Done&& done, std::chrono::milliseconds pace,
                bool interruptible = true) {
        // A done() that already holds returns Done without any exchange. The checks then run in a
        // fixed order before each Process: interruption, failure, nothing asked, deadline.
        while (!done()) {
            if (interruptible && Interrupt_.Raised()) return Outcome::Interrupted;
            if (Failed_) return Outcome::Failed;
            if (!AnyRequest(Module_)) return Outcome::Idle;
            if (Clock::now() >= deadline) return Outcome::TimedOut;
            // The reset to -1 means only a read made in this Process, and bringing 0 records,
            // leads to a pause. Example: with a 5 ms pace, an empty buffer read waits 5 ms or
            // until Ctrl-C.
            LastRecords_ = -1;
            Module_.Process();
            if (LastRecords_ == 0 && !done()) Interrupt_.Pause(pace);
        }
        return Outcome::Done;
    }
    // Fails the command with the reason of the outcome; true when it was Done.
    bool Check(Outcome outcome, const std::string& what) {
        if (outcome == Outcome::Done) return true;
        if (outcome == Outcome::Interrupted) {
            Ctx_.Fail("scope: interrupted");
            return false;
        }
        std::string text = "scope: " + what;
        // A timeout adds "no answer in time", and any recorded failure reason follows: "scope:
        // starting the run: no answer in time: <reason>".
        if (outcome == Outcome::TimedOut) text += ": no answer in time";
        if (!Reason_.empty()) text += ": " + Reason_;
        Ctx_.Fail(text);
        return false;
    }
    const std::string& Reason() const { return Reason_; }

  private:
    CliContext& Ctx_;
    TOxSbcScopeModule& Module_;
    TScopeController& Controller_;
    ScopeInterrupt& Interrupt_;
    // LastRecords_ is -1 when the last Process made no buffer read.
    int LastRecords_ = -1;
    bool Failed_ = false;
    std::string Reason_;
};

// Each field carries a text label, a JSON key, the text value and the JSON value; Print drops
// those without the key or label it needs. The trigger channel is stored zero-based and shown from
// 1.
std::vector<OutputField> SettingsFields(const TScopeController& c) {
    const auto n = [](int64_t v) { return std::to_string(v); };
    const TScopeSettings& s = c.Settings;
    std::vector<OutputField> f{
        {"Interval", "interval", n(s.Interval), n(s.Interval)},
        {"Hold", "hold", n(s.Hold), n(s.Hold)},
        {"Pre-trigger", "pre_trigger", n(s.PreTrigger), n(s.PreTrigger)},
        {"Trigger channel", "trigger_channel", n(s.TriggerChannel + 1), n(s.TriggerChannel + 1)},
        {"Higher then value", "higher", n(s.Higher), n(s.Higher)},
        {"Lower then value", "lower", n(s.Lower), n(s.Lower)},
        {"Trigger", "trigger", c.TriggerEnabled ? "on" : "off", c.TriggerEnabled ? "true" : "false"},
    };
    std::vector<std::string> slots;
    for (size_t i = 0; i < c.Slots.size(); ++i) {
        const TScopeSlot& slot = c.Slots[i];
        const bool none = slot.Kind == TScopeKind::None;
        const std::string text = none ? "NONE" : std::string(KindInfo(slot.Kind).Text) + " " + n(slot.Index);
        // Slot lines have no JSON key, so they appear only in text. The "slots" array below has no
        // label, so it appears only in JSON.
        f.push_back({"Slot " + n(static_cast<int64_t>(i + 1)), "", text});
        slots.push_back(JsonObject({{"", "slot", "", n(static_cast<int64_t>(i + 1))},
                                    {"", "kind", KindWord(slot.Kind)},
                                    {"", "index", "", none ? "null" : n(slot.Index)}}));
    }
    f.push_back({"", "slots", "", JsonArray(slots)});
    return f;
}

void Print(const TScopeController& c, std::vector<OutputField> extra, bool json) {
    std::vector<OutputField> fields = SettingsFields(c);
    std::vector<std::string> info;
    for (const auto& line : c.InfoList) info.push_back(JsonText(line));
    // JSON output holds the settings, slots, the info lines as an array and the extra fields. Text
    // output holds the labelled settings and slots, then the info lines, then the extra fields.
    if (json) {
        fields.push_back({"", "info", "", JsonArray(info)});
        fields.insert(fields.end(), extra.begin(), extra.end());
        std::vector<OutputField> kept;
        for (auto& f : fields) {
            if (!f.Key.empty()) kept.push_back(f);
        }
        PrintFields(kept, true);
        return;
    }
    std::vector<OutputField> kept;
    for (auto& f : fields) {
        if (!f.Label.empty()) kept.push_back(f);
    }
    PrintFields(kept, false);
    for (const auto& line : c.InfoList) std::printf("%s\n", line.c_str());
    PrintFields(extra, false);
}

// The stop control word sent on its own, outside the page's chain (whose answer to a
// control word that finds it stopped is a start); true when the controller took it.
bool SendStop(TOxSbcScopeModule& module) {
    // Pending requests are cancelled and OnUpdate cleared, so neither the controller's chain nor
    // the driver reacts to this exchange. The stop word is written directly and its status read as
    // soon as WriteControl returns.
    module.CancelRequests();
    module.OnUpdate = nullptr;
    module.StoreControl(ScopeStop);
    module.WriteControl();
    return module.Status() == TOxModuleStatus::Ok;
}

// Keeps the first n samples of every channel.
void KeepFirst(TScopeChannels& channels, size_t n) {
    for (auto& c : channels.Items) {
        // A channel holding n or fewer samples is left as it is. A longer one is rebuilt with its
        // first n samples and keeps its description and colour.
        if (c.Buffer.Count() <= n) continue;
        TScopeChannel kept;
        kept.Description = c.Description;
        kept.Color = c.Color;
        for (size_t i = 0; i < n; ++i) kept.Append(c.Buffer[i].Time, c.Buffer[i].Value);
        c = std::move(kept);
    }
}

void RunScope(CliContext& ctx, const ScopeOptions& o) {
    // The slots named on the command line; a later --channel for the same slot replaces the
    // earlier one.
    std::array<std::optional<TScopeSlot>, ScopeSlotCount> given{};
    for (const auto& text : o.Channels) {
        size_t slot = 0;
        TScopeSlot value;
        const std::string error = ParseChannel(text, slot, value);
        if (!error.empty()) return ctx.Fail("scope: " + error, 2);
        given[slot] = value;
    }
    if (o.Trigger != 0 && (o.Trigger < 1 || o.Trigger > 10))
        return ctx.Fail("scope: --trigger takes a channel 1 to 10", 2);
    if (o.Samples > TScopeBuffer::MaxSamples)
        return ctx.Fail("scope: --samples takes at most " + std::to_string(TScopeBuffer::MaxSamples), 2);
    // A trace file needs a run, so --out without --samples is refused before the link is opened.
    if (!o.Out.empty() && o.Samples == 0) return ctx.Fail("scope: --out needs --samples", 2);

    ScopeInterrupt interrupt;
    // Taken before the link starts its threads, so that none of them takes the signals.
    StopSignals signals([&interrupt] { interrupt.Raise(); });
    TLink* link = ctx.Link();
    if (!link) return;
    TOxSbcDevice device(link->Address(), link->Prot());
    TOxSbcScopeModule& module = ScopeModule(device);
    TScopeController controller(module);
    ScopeDriver driver(ctx, module, controller, interrupt);
    // Reading the set-up gets 10 seconds, apart from --seconds, which bounds only the run.
    const auto setupDeadline = Clock::now() + std::chrono::seconds(10);
    using namespace std::chrono_literals;

    // The controller's set-up first: what is not given keeps its value.
    bool setupRead = false;
    TScopeSettings readSettings;
    controller.RequestSetup();
    // The driver's own OnUpdate is kept as inner and called first. This wrapper then marks the
    // set-up as read once the channels have been read successfully, which ends the Run below.
    module.OnUpdate = [&, inner = module.OnUpdate](TOxModule& m, uint8_t f) {
        inner(m, f);
        if (f == TOxSbcScopeModule::ofReadChannels && m.Status() == TOxModuleStatus::Ok) setupRead = true;
    };
    if (!driver.Check(driver.Run(
                          setupDeadline, [&] { return setupRead; }, 1ms),
                      "reading the set-up"))
        return;
    // The settings as read are kept, so that only settings that changed are written when there is
    // no run.
    readSettings = controller.Settings;

    const bool channelsGiven = !o.Channels.empty();
    if (channelsGiven) {
        // Once any --channel is given, every slot not named becomes NONE; without --channel the
        // controller's slots stay.
        for (size_t i = 0; i < ScopeSlotCount; ++i) controller.Slots[i] = given[i].value_or(TScopeSlot{});
    }
    // CLI11 has already limited --interval to 0..65535 and --above and --below to the int32 range,
    // so these narrowing casts keep the values.
    if (o.Interval >= 0) controller.Settings.Interval = static_cast<uint16_t>(o.Interval);
    if (o.Trigger != 0) {
        controller.Settings.TriggerChannel = static_cast<uint16_t>(o.Trigger - 1);
        controller.TriggerEnabled = true;
    }
    if (o.AboveGiven) controller.Settings.Higher = static_cast<int32_t>(o.Above);
    if (o.BelowGiven) controller.Settings.Lower = static_cast<int32_t>(o.Below);

    std::vector<OutputField> extra;
    // Without --samples nothing is run. Channels and settings are written directly, with OnUpdate
    // cleared so the controller is not fed, and the buffer information is read last.
    if (o.Samples == 0) {
        // Only what was given is written; then the buffer information is read.
        if (interrupt.Raised()) return ctx.Fail("scope: interrupted");
        if (channelsGiven) {
            TScopeDescriptors d{};
            for (size_t i = 0; i < ScopeSlotCount; ++i) d[i] = EncodeDescriptor(controller.Slots[i]);
            module.StoreChannels(d);
            module.OnUpdate = nullptr;
            module.WriteChannels();
            if (module.Status() != TOxModuleStatus::Ok)
                return ctx.Fail("scope: writing the channels: " +
                                module.LastFailureReport(TOxSbcScopeModule::ofWriteChannels));
        }
        // Settings go out only when a given option changed them. A command with no options writes
        // nothing.
        if (!(controller.Settings == readSettings)) {
            module.StoreSettings(controller.Settings);
            module.OnUpdate = nullptr;
            module.WriteSettings();
            if (module.Status() != TOxModuleStatus::Ok)
                return ctx.Fail("scope: writing the settings: " +
                                module.LastFailureReport(TOxSbcScopeModule::ofWriteSettings));
        }
        bool infoRead = false;
        module.OnUpdate = [&](TOxModule&, uint8_t f) {
            if (f == ofInfo && module.Status() == TOxModuleStatus::Ok) infoRead = true;
        };
        module.ReadInformation();
        module.OnUpdate = nullptr;
        if (!infoRead) return ctx.Fail("scope: reading the information: " + module.LastFailureReport(ofInfo));
        // The info list as the page shows it.
        TScopeController shown(module);
        shown.Settings = controller.Settings;
        shown.ModuleUpdated(ofInfo);
        controller.InfoList = shown.InfoList;
        controller.Info = shown.Info;
        if (interrupt.Raised()) return ctx.Fail("scope: interrupted");
        Print(controller, extra, o.Json);
        return;
    }

    // A run needs at least one slot that is not NONE, whether it came from --channel or from the
    // controller's set-up.
    if (std::none_of(controller.Slots.begin(), controller.Slots.end(),
                     [](const TScopeSlot& s) { return s.Kind != TScopeKind::None; })) {
        return ctx.Fail("scope: no channel is set up (give --channel SLOT=KIND:INDEX)", 2);
    }
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.Seconds));
    // Half the interval between reads that found nothing, at most 20 ms.
    const auto pace = std::chrono::milliseconds(std::clamp<int>(controller.Settings.Interval / 2, 1, 20));
    // Start puts the controller's start chain in motion. The driver runs it until the controller
    // reports the run as started.
    controller.Start();
    const auto started = driver.Run(
        deadline, [&] { return controller.Running(); }, pace);
    if (started == ScopeDriver::Outcome::Interrupted) {
        // The chain was cut short between two of its steps: whether the control word went
        // out or not, the stop word leaves the controller stopped.
        if (!SendStop(module))
            return ctx.Fail("scope: interrupted; stopping the run failed: " +
                            module.LastFailureReport(ofUpdate));
        return ctx.Fail("scope: interrupted; the run was stopped");
    }
    if (started != ScopeDriver::Outcome::Done) {
        // A step of the start failed or went unanswered: the control word may have gone out
        // all the same (its answer lost), so the stop word follows, whatever it finds.
        const bool stopped = SendStop(module);
        if (!driver.Check(started, "starting the run")) {
            if (!stopped) std::fprintf(stderr, "ryvorn-cli: scope: the stop after it failed too\n");
            return;
        }
    }
    // The stops below go out whatever is pressed meanwhile.
    constexpr bool uninterrupted = false;
    // The controller started but samples no channel. The run is stopped, with up to 5 s for the
    // stop whatever its outcome, and the command fails naming the Sample Size.
    if (controller.Channels.Count() == 0) {
        controller.Stop();
        driver.Run(
            Clock::now() + 5s, [&] { return !controller.Running(); }, pace, uninterrupted);
        return ctx.Fail("scope: the controller samples no channel (Sample Size " +
                        std::to_string(controller.Info.SampleSize) + ")");
    }
    // The run ends when every channel holds at least --samples samples. The surplus is trimmed
    // later by KeepFirst.
    const auto filled = [&] {
        return std::all_of(controller.Channels.Items.begin(), controller.Channels.Items.end(),
                           [&](const TScopeChannel& c) { return c.Buffer.Count() >= o.Samples; });
    };
    const auto outcome = driver.Run(deadline, filled, pace);
    // The first info line is taken before the stop, so a failure message shows the run's state as
    // it ended.
    const std::string status = controller.InfoLines[0];
    controller.Stop();
    const auto stopped = driver.Run(
        Clock::now() + 5s, [&] { return !controller.Running(); }, pace, uninterrupted);
    // An interrupt that came while the stop was waited for also counts, even if the filling ended
    // as Done.
    if (outcome == ScopeDriver::Outcome::Interrupted || interrupt.Raised()) {
        if (stopped != ScopeDriver::Outcome::Done) {
            std::string text = "scope: interrupted; stopping the run failed";
            if (!driver.Reason().empty()) text += ": " + driver.Reason();
            return ctx.Fail(text);
        }
        return ctx.Fail("scope: interrupted; the run was stopped");
    }
    if (outcome != ScopeDriver::Outcome::Done) {
        // A failed step gives its own reason. Idle and TimedOut give the sample count reached
        // instead.
        if (outcome == ScopeDriver::Outcome::Failed) return (void)driver.Check(outcome, "the run");
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", o.Seconds);
        // Example message: "scope: channel 1 holds 320 of 500 samples after 30 s (<status>)", with
        // "no reply" when the status line was empty.
        std::string text = "scope: channel 1 holds " +
                           std::to_string(controller.Channels.Items[0].Buffer.Count()) + " of " +
                           std::to_string(o.Samples) + " samples after " + seconds + " s (" +
                           (status.empty() ? std::string("no reply") : status) + ")";
        if (!driver.Reason().empty()) text += ": " + driver.Reason();
        return ctx.Fail(text);
    }
    // The samples are kept only after the stop succeeded; a failed stop fails the command without
    // output.
    if (!driver.Check(stopped, "stopping the run")) return;
    // Every channel is cut to exactly --samples samples before the view is fitted and the trace is
    // written.
    KeepFirst(controller.Channels, o.Samples);
    controller.ApplyBestFit();
    extra.push_back({"Samples", "samples", std::to_string(o.Samples), std::to_string(o.Samples)});
    char rate[32];
    std::snprintf(rate, sizeof rate, "%g", controller.SampleRate());
    extra.push_back({"Sample rate", "sample_rate", rate, rate});
    if (!o.Out.empty()) {
        // A trace write that throws fails the command, and nothing is printed.
        try {
            WriteScopeTrace(o.Out, controller.Trace());
        } catch (const std::exception& e) {
            return ctx.Fail("scope: writing " + o.Out + ": " + e.what());
        }
        extra.push_back({"Trace file", "out", o.Out, JsonText(o.Out)});
    }
    Print(controller, extra, o.Json);
}

}  // namespace

// The scope command is returned so that further subcommands can be attached to it.
// require_subcommand(0, 1) allows at most one of them.
CLI::App* AddScopeCommand(CLI::App& app, CliContext& ctx) {
    auto o = std::make_shared<ScopeOptions>();
    auto* scope = app.add_subcommand("scope", "Set up and run the controller's sampling scope");
    scope->require_subcommand(0, 1);
    scope->footer(
        "Reads the scope's set-up and prints the settings, the ten slots and the buffer information.\n"
        "Given fields are written: --channel names slots (the slots not named become NONE), the\n"
        "others keep the controller's values. --samples N starts a run, reads the buffer until every\n"
        "channel holds N samples (the first N are kept), stops it and fits the view; --out saves the\n"
        "run as a trace file. A run that has not got its samples after --seconds stops and fails.\n"
        "Example: ryvorn-cli --udp 127.0.0.2 scope --channel 1=EXT_REGISTER:5 --channel 2=INPUT:3 \\\n"
        "           --interval 10 --samples 500 --out run.csv");
    scope->add_option("--channel", o->Channels, "SLOT=KIND:INDEX, e.g. 1=EXT_REGISTER:5, 2=INPUT:0, 3=NONE");
    scope->add_option("--interval", o->Interval, "Sampling interval in ms (0: the controller's fastest)")
        ->check(CLI::Range(0, 65535));
    scope->add_option("--trigger", o->Trigger, "Trigger on channel CH (1 to 10); enables the trigger")
        ->check(CLI::Range(1, 10));
    auto* above = scope->add_option("--above", o->Above, "Trigger level the trigger fires above")
                      ->check(CLI::Range(int64_t{INT32_MIN}, int64_t{INT32_MAX}));
    auto* below = scope->add_option("--below", o->Below, "Trigger level the trigger fires below")
                      ->check(CLI::Range(int64_t{INT32_MIN}, int64_t{INT32_MAX}));
    scope->add_option("--samples", o->Samples, "Run until every channel holds N samples")
        ->check(CLI::Range(1, 100000));
    scope->add_option("--seconds", o->Seconds, "Give up a run after S seconds (default 30)")
        ->check(CLI::Range(0.1, 86400.0));
    scope->add_option("--out", o->Out, "Save the run as a CSV trace file");
    scope->add_flag("--json", o->Json, "Print the result as a JSON object");
    // The option pointers for --above and --below are captured, so their counts tell whether a
    // level was given.
    scope->callback([&ctx, o, above, below, scope] {
        // A subcommand of the group (the signal processing of trace files) runs on its own.
        if (!scope->get_subcommands().empty()) return;
        o->AboveGiven = above->count() > 0;
        o->BelowGiven = below->count() > 0;
        RunScope(ctx, *o);
    });
    return scope;
}

}  // namespace ryvorn::cli
