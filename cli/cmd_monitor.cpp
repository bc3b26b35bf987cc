// SPDX-License-Identifier: MIT
// The "monitor" subcommand: the worker thread polling the controller with the request
// flags of the named kinds, as the pages of the main window do, for watching a controller
// while commissioning it: one line per update, or per change, until the time is up or
// Ctrl-C.

#include <CLI/CLI.hpp>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>

#include "base/hex_text.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/field_output.h"
#include "cli/name_files.h"
#include "cli/signalled_session.h"
#include "cli/time_stamp.h"
#include "cli/worker_session.h"
#include "device/device_family.h"
#include "device/fixed_point_text.h"
#include "device/json_text.h"
#include "device/module_status.h"
#include "device/modules/ext_register_module.h"
#include "device/modules/ext_register_text.h"
#include "device/modules/indicator_module.h"
#include "device/modules/indicator_text.h"
#include "device/modules/io_module.h"
#include "device/modules/result_module.h"
#include "device/modules/rtc_module.h"
#include "device/modules/system_interface_module.h"
#include "device/modules/user_interface_module.h"
#include "device/modules/weigher_module.h"

namespace ryvorn::cli {

namespace {

// The main window pages the indicator and extended-register queries in blocks of 50.
constexpr uint16_t PageSize = 50;

// Formats the clock as year-month-dayThour:minute:second, or "none" when the time is not set. The
// 32-byte buffer holds the 19 characters of four-digit fields; snprintf cuts off wider fields
// rather than writing past the buffer.
std::string DateText(const TDateTime& t) {
    if (!t.IsSet()) return "none";
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour,
                  t.Minute, t.Second);
    return text;
}

// One value an update carries, "inputs" = "0500"; with --names the name of a numbered
// value ("5" = "12.5", "Speed").
struct MonitorValue {
    // The label printed before "=": a word of the kind ("resets", "inputs") or a 1-based number as
    // text, which NameValues parses back.
    std::string Key;
    std::string Text;
    // Stays empty unless NameValues found a name; PrintUpdate shows a bare key and leaves the
    // value out of the "names" object when it is empty.
    std::string Name = {};
};
using MonitorValues = std::vector<MonitorValue>;

// An unchecked static_cast: the module passed must be the one in the slot its kind names, or the
// result is undefined.
template <class M>
M& As(TOxSbcModule& m) {
    return static_cast<M&>(m);
}

// One kind of data: its Info step (a flag raised until the Info answered; none for kinds
// without one), the flag that asks for the values, what to set up after a good Info, and
// the values of an update.
struct MonitorKind {
    const char* Name;
    TModuleSlot Slot;
    // Null for kinds with no Info step; Raise and Watch test it before calling it.
    TRequestFlag* (*InfoFlag)(TOxSbcModule& module);
    TRequestFlag& (*PollFlag)(TOxSbcModule& module);
    // Null when nothing needs setting up; Watch calls it only after a good Info answer.
    void (*Prepare)(TOxSbcModule& module);
    // Called with function == ofInfo after a good Info answer and with the poll's function
    // otherwise, so each function builds the values for both cases.
    MonitorValues (*Values)(TOxSbcModule& module, uint8_t function);
};

// Ignores the function because the system kind has no Info step, so only poll answers reach it.
MonitorValues SystemValues(TOxSbcModule& m, uint8_t) {
    const auto d = As<TOxSbcSysModule>(m).Snapshot();
    return {{"resets", Number(d.Resets)}, {"alive", Number(d.AliveTime)}, {"up", Number(d.UpTime)}};
}

MonitorValues UiValues(TOxSbcModule& m, uint8_t) {
    const auto d = As<TOxSbcUiModule>(m).Snapshot();
    return {{"display", ValToStr(d.DisplayValue, d.Decimals, 0)}, {"band", Number(d.Band)}};
}

// An Info answer gives the three group sizes; a poll answer gives the state bytes of up to the
// first three groups.
MonitorValues IoValues(TOxSbcModule& m, uint8_t function) {
    const auto d = As<TOxSbcIoModule>(m).Snapshot();
    if (function == ofInfo) {
        return {{"input_size", Number(d.InputSize())},
                {"output_size", Number(d.OutputSize())},
                {"marker_size", Number(d.MarkerSize())}};
    }
    // Indexed by group position; the g < 3 bound keeps the index inside this array when the module
    // reports more groups.
    static const char* Names[] = {"inputs", "outputs", "markers"};
    MonitorValues values;
    // The state bytes without blanks, so that a value is one word.
    for (size_t g = 0; g < d.Groups.size() && g < 3; ++g)
        values.push_back({Names[g], HexBytes(d.Groups[g].Entries, "")});
    return values;
}

MonitorValues IndicatorValues(TOxSbcModule& m, uint8_t function) {
    auto& ind = As<TOxSbcIndicatorModule>(m);
    if (function == ofInfo) return {{"count", Number(ind.Count())}};
    MonitorValues values;
    for (const auto& block : ind.Snapshot().Blocks) {
        for (size_t i = 0; i < block.Entries.size(); ++i) {
            // Block.First counts from 0 and keys count from 1, so a block starting at 50 yields
            // keys "51", "52", and so on.
            values.push_back({Number(block.First + i + 1), IndicatorText(block.Entries[i])});
        }
    }
    return values;
}

MonitorValues RegisterValues(TOxSbcModule& m, uint8_t function) {
    auto& reg = As<TOxSbcExtRegisterModule>(m);
    if (function == ofInfo) return {{"count", Number(reg.Count())}};
    MonitorValues values;
    const TExtRegisterData data = reg.Snapshot();
    for (const auto& block : data.Blocks) {
        for (size_t i = 0; i < block.Entries.size(); ++i) {
            // Numbered as in IndicatorValues. ExtRegisterText also gets the whole snapshot along
            // with the number, not just the entry.
            const auto number = static_cast<uint16_t>(block.First + i + 1);
            values.push_back({Number(number), ExtRegisterText(data, number, block.Entries[i])});
        }
    }
    return values;
}

MonitorValues ResultValues(TOxSbcModule& m, uint8_t function) {
    auto& res = As<TOxSbcResultModule>(m);
    if (function == ofInfo) return {{"slots", Number(res.SlotCount())}};
    const auto d = res.Snapshot();
    MonitorValues values;
    for (size_t i = 0; i < d.Slots.size(); ++i) {
        // Only slots whose bit is set in ReturnedMask are shown. For example, a mask of 0b101
        // prints slots 0 and 2.
        if (!(d.ReturnedMask & (1u << i))) continue;
        values.push_back(
            {"#" + Number(d.Slots[i].Index), ValToStr(d.Slots[i].Value, d.Slots[i].Decimals(), 0)});
    }
    return values;
}

MonitorValues WeigherValues(TOxSbcModule& m, uint8_t function) {
    auto& w = As<TOxSbcWeigherModule>(m);
    if (function == ofInfo) return {{"present", w.Present() ? "yes" : "no"}};
    const auto d = w.Snapshot();
    MonitorValues values;
    for (size_t bit = 0; bit < d.Values.size(); ++bit) {
        // The key is the bit position, and a value is shown only when that bit of ReadMask1 is
        // set.
        if (d.ReadMask1 & (1u << bit))
            values.push_back({Number(static_cast<int64_t>(bit)), Number(d.Values[bit])});
    }
    return values;
}

// The first page of an indicator or extended-register query, set up after the Info.
template <class Module>
void FirstPage(TOxSbcModule& m) {
    auto& module = As<Module>(m);
    // Only the first page is queried: from entry 0, covering min(Count, 50) entries. A Count of
    // 120 gives a 50-entry page; a Count of 7 gives 7 entries.
    const TBlockRange page{0, std::min<uint16_t>(module.Count(), PageSize)};
    // A span of the single range, so the query asks for one block.
    module.SetQueryBlocks({&page, 1});
}

// The order here is the order of the kind list in help and error texts. Entries are found by
// FindKind, and pointers into this table act as each kind's identity.
const MonitorKind MonitorKinds[] = {
    {"system", TModuleSlot::SysInterface, nullptr,
     [](TOxSbcModule& m) -> TRequestFlag& { return As<TOxSbcSysModule>(m).InfoRequest; }, nullptr,
     SystemValues},
    {"ui", TModuleSlot::UserInterface, nullptr,
     [](TOxSbcModule& m) -> TRequestFlag& { return As<TOxSbcUiModule>(m).ReadBandRequest; }, nullptr,
     UiValues},
    {"io", TModuleSlot::Io, [](TOxSbcModule& m) { return &As<TOxSbcIoModule>(m).InfoRequest; },
     [](TOxSbcModule& m) -> TRequestFlag& { return As<TOxSbcIoModule>(m).QueryRequest; },
     [](TOxSbcModule& m) { As<TOxSbcIoModule>(m).SetKindGroups(); }, IoValues},
    {"indicators", TModuleSlot::Indicator,
     [](TOxSbcModule& m) { return &As<TOxSbcIndicatorModule>(m).InfoRequest; },
     [](TOxSbcModule& m) -> TRequestFlag& { return As<TOxSbcIndicatorModule>(m).QueryRequest; },
     FirstPage<TOxSbcIndicatorModule>, IndicatorValues},
    {"registers", TModuleSlot::ExtRegister,
     [](TOxSbcModule& m) { return &As<TOxSbcExtRegisterModule>(m).InfoRequest; },
     [](TOxSbcModule& m) -> TRequestFlag& { return As<TOxSbcExtRegisterModule>(m).QueryRequest; },
     FirstPage<TOxSbcExtRegisterModule>, RegisterValues},
    {"results", TModuleSlot::Result, [](TOxSbcModule& m) { return &As<TOxSbcResultModule>(m).InfoRequest; },
     [](TOxSbcModule& m) -> TRequestFlag& { return As<TOxSbcResultModule>(m).QueryRequest; },
     [](TOxSbcModule& m) { As<TOxSbcResultModule>(m).SetSelectionMask(0xFFFF); }, ResultValues},
    {"clock", TModuleSlot::RealTimeClock, nullptr,
     [](TOxSbcModule& m) -> TRequestFlag& { return As<TRtcModule>(m).ReadRequest; }, nullptr,
     [](TOxSbcModule& m, uint8_t) -> MonitorValues {
         return {{"clock", DateText(As<TRtcModule>(m).ClockRead())}};
     }},
    {"weigher", TModuleSlot::Weigher, [](TOxSbcModule& m) { return &As<TOxSbcWeigherModule>(m).InfoRequest; },
     [](TOxSbcModule& m) -> TRequestFlag& { return As<TOxSbcWeigherModule>(m).ReadWithMask1Request; },
     nullptr, WeigherValues},
};

// An exact, case-sensitive match on the name. It returns a pointer into MonitorKinds, so equal
// pointers mean the same kind, as used in deduplication and as the KindReports key. It returns
// null for an unknown name.
const MonitorKind* FindKind(const std::string& name) {
    for (const auto& k : MonitorKinds) {
        if (name == k.Name) return &k;
    }
    return nullptr;
}

// The kind names, comma-separated in table order.
std::string KindNames() {
    std::string s;
    for (const auto& k : MonitorKinds) s += (s.empty() ? "" : ", ") + std::string(k.Name);
    return s;
}

// --names DIR: the project's name files, loaded before the run and only read while it goes.
struct MonitorNames {
    // Filled only for the watched kinds. The others keep their default, empty-looking state.
    TIoLabels Io;
    TIndicatorLabels Indicators;
    TExtRegLabels Registers;
};

// Gives the numbered values of an update their names: indicators and extended registers
// by their numbers; for I/O a value per named I/O number the controller has, its state
// ("5" = "1", "Door closed"), after the groups.
void NameValues(const MonitorNames& names, const MonitorKind& kind, TOxSbcModule& m, uint8_t function,
                MonitorValues& values) {
    // Info answers carry counts, not numbered values, so there is nothing to name.
    if (function == ofInfo) return;
    const std::string_view name = kind.Name;
    if (name == "indicators" || name == "registers") {
        for (MonitorValue& v : values) {
            // Indicator and register keys come from IndicatorValues and RegisterValues as decimal
            // numbers, so parsing them back succeeds.
            const int32_t number = std::stoi(v.Key);
            v.Name = name == "indicators" ? names.Indicators.NameOf(number)
                                          : names.Registers.NameOf(number + TExtRegLabels::ItemOffset);
        }
    } else if (name == "io") {
        const TIoData d = As<TOxSbcIoModule>(m).Snapshot();
        for (const auto& entry : names.Io.Entries()) {
            // TIoData::State takes a 16-bit number, so items outside 1..65535 are skipped instead
            // of being truncated.
            if (entry.Item < 1 || entry.Item > 0xFFFF) continue;
            const auto state = d.State(static_cast<uint16_t>(entry.Item));
            // Appended only when State returns a state, i.e. for named I/O the controller has. The
            // value is "1" or "0" and carries its name.
            if (state) values.push_back({Number(entry.Item), *state ? "1" : "0", entry.Name});
        }
    }
}

struct MonitorOptions {
    std::vector<std::string> Kinds;
    std::string Names;  // --names DIR
    std::optional<double> Seconds;
    // 0 keeps the requested kinds' poll flags raised, so they are asked every worker cycle.
    int Interval = 500;  // ms; 0: every cycle
    // Print only the values whose text differs from the last printed text of the same key
    // (--changes).
    bool Changes = false;
    bool Json = false;
    // --count: once this many successful lines have been printed, the run ends and further lines
    // are dropped.
    uint64_t Count = 0;  // 0: no limit
};

// What the run keeps per polled kind. Flags and counters are touched by the worker (in
// OnUpdate) and the main thread; the last values only by the main thread, which prints.
struct KindState {
    const MonitorKind* Kind = nullptr;
    TOxSbcModule* Module = nullptr;
    // The unrequested System probe is still watched and printed but is never raised by Raise.
    bool Requested = false;  // named by the user (else the System probe)
    // Set by the worker after a good Info and read by Raise on the main thread, hence atomic.
    std::atomic<bool> InfoDone{false};
    // Set on the first good answer, either Info or values. It is read after the run to report
    // named kinds that never answered.
    std::atomic<bool> Answered{false};
    // Key to last printed text; used only with --changes.
    std::map<std::string, std::string> Last;

    // Asks once more: the Info until it answered, then the values.
    void Raise() {
        // Kinds without an Info step go straight to the poll flag. Kinds with one keep raising the
        // Info until Watch marks it done.
        TRequestFlag* info = Kind->InfoFlag ? Kind->InfoFlag(*Module) : nullptr;
        if (info && !InfoDone) {
            *info = true;
        } else {
            Kind->PollFlag(*Module) = true;
        }
    }
};

// The run: counters, the last failure of each kind and of the identification, the lines.
class MonitorRun {
  public:
    // Keeps references only: the options and the session must outlive the run.
    MonitorRun(const MonitorOptions& options, WorkerSession& session) : O_(options), Session_(session) {}

    MonitorNames Names;  // loaded before the worker starts

    void Watch(KindState& state);
    void CountFailures(TOxModule& module, std::string* lastReport);
    void PrintIdentified(const TOxSbcDevice& device);
    void PrintUpdate(KindState& state, const std::string& module, uint8_t function, TOxModuleStatus status,
                     const std::string& report, MonitorValues values);

    // Incremented on the worker by every failing update and read by the main thread after the
    // worker stopped.
    std::atomic<uint64_t> Failures{0};
    // Counts successful lines printed; the done predicate of the wait loop reads it.
    std::atomic<uint64_t> Printed{0};
    std::atomic<bool> Identified{false};
    std::mutex ReportMutex;  // the reports below
    std::string IdentifyReport;
    // The last failure report of each watched kind, keyed by its MonitorKind pointer.
    std::map<const MonitorKind*, std::string> KindReports;

  private:
    // Flushes each line so that output piped to another program appears as it happens.
    void Emit(std::string line) {
        line += "\n";
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
    }

    const MonitorOptions& O_;
    WorkerSession& Session_;
};

// Replaces the module's OnUpdate with a handler that only counts failed updates and keeps the
// latest failure report in *lastReport under ReportMutex. Several modules may share one report
// string; the last failure wins.
void MonitorRun::CountFailures(TOxModule& module, std::string* lastReport) {
    module.OnUpdate = [this, lastReport](TOxModule& m, uint8_t function) {
        if (m.Status() == TOxModuleStatus::Ok) return;
        ++Failures;
        std::lock_guard lock(ReportMutex);
        *lastReport = m.LastFailureReport(function);
    };
}

void MonitorRun::PrintIdentified(const TOxSbcDevice& device) {
    // The id code as four hex digits. Both texts are taken here, so the posted lambda holds copies
    // and does not read the device when it runs later.
    const std::string id = HexDigits(device.IdCode(), 4);
    const std::string address = device.AddressText();
    Session_.Invoker().Post([this, id, address] {
        if (O_.Json) {
            Emit(JsonObject({{"", "time", TimeStamp()},
                             {"", "event", "identified"},
                             {"", "id_code", id},
                             {"", "address", address}}));
        } else {
            Emit(TimeStamp() + " identified: id code " + id + " at " + address);
        }
    });
}

// On the worker: keeps the flags as the interval wants them and hands the update's values
// to the main thread.
void MonitorRun::Watch(KindState& state) {
    // Decided once, when the handler is installed; the handler captures it by value.
    const bool everyCycle = O_.Interval == 0;
    // Captures the KindState by reference. That holds because each state lives in its own
    // unique_ptr, whose address does not move when the vector grows.
    state.Module->OnUpdate = [this, &state, everyCycle](TOxModule& m, uint8_t function) {
        auto& module = static_cast<TOxSbcModule&>(m);
        const MonitorKind& kind = *state.Kind;
        const TOxModuleStatus status = m.Status();
        TRequestFlag* info = kind.InfoFlag ? kind.InfoFlag(module) : nullptr;
        // True only for the Info answer of a kind that has an Info step. The poll answers of such
        // a kind take the other branches.
        const bool infoStep = info && function == ofInfo;
        MonitorValues values;
        if (status == TOxModuleStatus::Ok) {
            state.Answered = true;
            values = kind.Values(module, function);
            if (!O_.Names.empty()) NameValues(Names, kind, module, function, values);
            // After a good Info: set up the query (Prepare), mark the Info done so Raise switches
            // to the poll flag, and lower the Info flag.
            if (infoStep) {
                if (kind.Prepare) kind.Prepare(module);
                state.InfoDone = true;
                *info = false;
                // The values follow the Info at once, not an interval later.
                kind.PollFlag(module) = true;
            } else if (!everyCycle || !state.Requested) {
                // Asked again when the interval is up. The System probe that nobody named is
                // the worker's own, raised every 2 s.
                kind.PollFlag(module) = false;
            }
        } else {
            // A failure counts, and its report replaces the kind's previous one for the end-of-run
            // message.
            ++Failures;
            {
                std::lock_guard lock(ReportMutex);
                KindReports[&kind] = m.LastFailureReport(function);
            }
            // With an interval, whichever flag failed is lowered and Raise asks again next
            // interval. With --interval 0, it stays raised and is retried on the next cycle.
            if (!everyCycle) (infoStep ? *info : kind.PollFlag(module)) = false;
        }
        // The failure report is taken on the worker, beside the status, so the posted line shows
        // the failure it belongs to.
        std::string report = status == TOxModuleStatus::Ok ? std::string() : m.LastFailureReport(function);
        // The line is built and printed on the main thread. Values and report are moved into the
        // posted lambda, and the state is reached by reference.
        Session_.Invoker().Post(
            [this, &state, name = m.Name(), function, status, report = std::move(report),
             values = std::move(values)] { PrintUpdate(state, name, function, status, report, values); });
    };
}

// On the main thread: one line per update (per change with --changes).
void MonitorRun::PrintUpdate(KindState& state, const std::string& module, uint8_t function,
                             TOxModuleStatus status, const std::string& report, MonitorValues values) {
    const bool ok = status == TOxModuleStatus::Ok;
    // Only successful updates are filtered; a failure always prints.
    if (ok && O_.Changes) {
        MonitorValues changed;
        for (auto& v : values) {
            // A key seen for the first time is inserted and printed. A known key is printed only
            // when its text differs, and the new text is stored. For example, inputs "0500", then
            // "0500", then "0501" prints the first and third.
            auto [at, added] = state.Last.try_emplace(v.Key, v.Text);
            if (!added && at->second == v.Text) continue;
            at->second = v.Text;
            changed.push_back(std::move(v));
        }
        // An update with no change prints nothing and does not count toward --count.
        if (changed.empty()) return;
        values = std::move(changed);
    }
    // Lines still posted after the limit was reached are dropped, so exactly --count successful
    // lines appear.
    if (O_.Count && Printed >= O_.Count) return;
    std::string line;
    if (O_.Json) {
        std::vector<OutputField> members;
        std::vector<OutputField> named;
        for (const auto& v : values) {
            members.emplace_back("", v.Key, v.Text);
            if (!v.Name.empty()) named.emplace_back("", v.Key, v.Name);
        }
        std::vector<OutputField> fields{{"", "time", TimeStamp()},
                                        {"", "kind", state.Kind->Name},
                                        {"", "module", module},
                                        {"", "function", FunctionName(function)},
                                        {"", "status", ok ? "ok" : "failed"}};
        if (ok) {
            // The values go in as a nested JSON object (the fourth field member) rather than as a
            // quoted string.
            fields.emplace_back("", "values", "", JsonObject(members));
            if (!named.empty()) fields.emplace_back("", "names", "", JsonObject(named));
        } else {
            fields.emplace_back("", "report", report);
        }
        line = JsonObject(fields);
    } else {
        line = TimeStamp() + " " + state.Kind->Name + ": ";
        if (ok) {
            line += module + " " + FunctionName(function) + " ok:";
            for (const auto& v : values)
                line += " " + (v.Name.empty() ? v.Key : v.Key + "(" + v.Name + ")") + "=" + v.Text;
        } else {
            line += report;
        }
    }
    Emit(line);
    // Failure lines do not count toward --count.
    if (ok) ++Printed;
}

void RunMonitor(CliContext& ctx, const MonitorOptions& o) {
    std::vector<const MonitorKind*> chosen;
    for (const auto& name : o.Kinds) {
        const MonitorKind* kind = FindKind(name);
        // An unknown kind fails with status 2 before any session is opened.
        if (!kind) return ctx.Fail("monitor: unknown kind '" + name + "' (kinds: " + KindNames() + ")", 2);
        // Repeated kinds are dropped; the first-named order is kept.
        if (std::find(chosen.begin(), chosen.end(), kind) == chosen.end()) chosen.push_back(kind);
    }
    SignalledSession signalled;
    if (!signalled.Open(ctx)) return;
    WorkerSession& session = signalled.Session();
    TOxSbcDevice& device = session.Device();
    MonitorRun run(o, session);
    // Only the name files of the watched kinds: a broken file of another kind is no concern here.
    const auto watched = [&chosen](const char* name) {
        return std::find(chosen.begin(), chosen.end(), FindKind(name)) != chosen.end();
    };
    if (watched("io")) LoadNames(o.Names, run.Names.Io);
    if (watched("indicators")) LoadNames(o.Names, run.Names.Indicators);
    if (watched("registers")) LoadNames(o.Names, run.Names.Registers);

    // Clears the identify-needed flag so the device is identified only once. It records success
    // for the end-of-run check and posts the "identified" line.
    device.SetOnIdentified([&run](TOxSbcDevice& d) {
        d.SetIdentifyNeeded(false);
        run.Identified = true;
        run.PrintIdentified(d);
    });
    // Every failed request counts, the identification's and the presence checks' too.
    run.CountFailures(device.System(), &run.IdentifyReport);
    std::string otherReport;
    run.CountFailures(device.Ethernet(), &otherReport);
    run.CountFailures(device.Encryption(), &otherReport);

    std::vector<std::unique_ptr<KindState>> states;
    // A kind whose slot has no controller module is dropped here, so it is neither polled nor
    // reported as never answered.
    const auto addState = [&](const MonitorKind* kind, bool requested) {
        auto state = std::make_unique<KindState>();
        state->Kind = kind;
        state->Module = device.ControllerModule(kind->Slot);
        state->Requested = requested;
        if (!state->Module) return;
        run.Watch(*state);
        states.push_back(std::move(state));
    };
    for (const MonitorKind* kind : chosen) addState(kind, true);
    // The System probe is always watched. When nobody named it, it is unrequested: its updates
    // still print, but Raise leaves it alone.
    if (std::find(chosen.begin(), chosen.end(), FindKind("system")) == chosen.end()) {
        addState(FindKind("system"), false);
    }
    for (auto& state : states) {
        // The first request of each named kind is raised before the worker starts, so it goes out
        // in the first cycles rather than an interval later.
        if (state->Requested) state->Raise();
    }

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // Without --seconds the end is the largest time point, so only Ctrl-C or --count ends the run.
    const auto end = o.Seconds ? start + std::chrono::milliseconds(static_cast<int64_t>(*o.Seconds * 1000))
                               : Clock::time_point::max();
    const auto interval = std::chrono::milliseconds(o.Interval);
    auto next = start + interval;
    const auto done = [&] { return signalled.Stopped() || (o.Count && run.Printed >= o.Count); };
    session.Start();
    while (!done() && Clock::now() < end) {
        // With --interval 0 the flags stay raised; the wait only looks out for the end.
        const auto until =
            o.Interval > 0 ? std::min(next, end) : std::min(end, Clock::now() + std::chrono::hours(1));
        // duration_cast truncates toward zero. The added millisecond makes the wait reach next
        // rather than wake just short of it and loop once more without raising.
        session.WaitFor(done, std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()) +
                                  std::chrono::milliseconds(1));
        if (o.Interval > 0 && Clock::now() >= next) {
            for (auto& state : states) {
                if (state->Requested) state->Raise();
            }
            next += interval;
            // For example, with a 500 ms interval a wait that returned 2 s late sets next to now +
            // 500 ms, instead of raising four times in a row to catch up.
            if (next < Clock::now()) next = Clock::now() + interval;  // a stalled machine does not burst
        }
    }
    // The worker is stopped first. RunPending then prints the lines it posted but the main thread
    // has not yet run, before the summary.
    session.Stop();
    session.Invoker().RunPending();

    const uint64_t requests = device.Exchanges();
    const uint64_t failures = run.Failures;
    if (o.Json) {
        std::printf("%s\n", JsonObject({{"", "cycles", "", std::to_string(session.Worker().Cycles())},
                                        {"", "requests", "", std::to_string(requests)},
                                        {"", "failures", "", std::to_string(failures)}})
                                .c_str());
    } else {
        std::printf("cycles: %llu requests: %llu failures: %llu\n",
                    static_cast<unsigned long long>(session.Worker().Cycles()),
                    static_cast<unsigned long long>(requests), static_cast<unsigned long long>(failures));
    }
    std::fflush(stdout);

    // The lock is held while the reports are read, for the rest of the function.
    std::lock_guard lock(run.ReportMutex);
    const std::string tally =
        "; " + std::to_string(failures) + " of " + std::to_string(requests) + " requests failed";
    // A missing identification is reported before any silent kind. The reason is the last
    // identification failure, or "no answer" when there was none.
    if (!run.Identified) {
        const std::string why =
            run.IdentifyReport.empty() ? "no answer in the time given" : run.IdentifyReport;
        return ctx.Fail("monitor: the controller was never identified (" + why + ")" + tally);
    }
    for (const auto& state : states) {
        // Only the first named kind that never answered is reported, and the run ends with that
        // failure.
        if (!state->Requested || state->Answered) continue;
        const auto report = run.KindReports.find(state->Kind);
        const std::string why =
            report == run.KindReports.end() ? "no answer in the time given" : report->second;
        return ctx.Fail("monitor: " + std::string(state->Kind->Name) + " never answered (" + why + ")" +
                        tally);
    }
}

}  // namespace

void AddMonitorCommand(CLI::App& app, CliContext& ctx) {
    // The options are shared with the callback, which runs after this function returned. Ctx is
    // captured by reference and must outlive the app.
    auto o = std::make_shared<MonitorOptions>();
    auto* monitor = app.add_subcommand("monitor", "Watch the controller's data with the worker thread");
    monitor->add_option("kinds", o->Kinds, "What to watch: " + KindNames());
    monitor->add_option("--seconds", o->Seconds, "Stop after this time (default: run until Ctrl-C)")
        ->check(CLI::Range(0.1, 31536000.0));
    monitor
        ->add_option("--interval", o->Interval, "Ask for the values every MS milliseconds (0: every cycle)")
        ->default_val(500)
        ->check(CLI::Range(0, 3600000));
    monitor->add_flag("--changes", o->Changes, "Print a value only when it changed");
    monitor->add_flag("--json", o->Json, "One JSON object per line");
    // PositiveNumber rejects 0, so "no limit" is only reachable by leaving --count out.
    monitor->add_option("--count", o->Count, "Stop after N update lines")->check(CLI::PositiveNumber);
    AddNamesOption(*monitor, o->Names);
    monitor->footer(
        "Runs the worker thread as the application does: it identifies the controller, probes the\n"
        "System Interface every 2 s, and asks for the values of the named kinds once per interval\n"
        "(with no kind: identification and the System Interface probe only). Every update prints\n"
        "  <time> <kind>: <module> <function> ok: <key>=<value> ...\n"
        "or, for a failed request, the module's failure report. --names DIR names the values by\n"
        "DIR/TR-1.QIND, TR-1.QER and TR-1.QIO: \"5(Speed)=12.5\", and for each named I/O its state\n"
        "after the groups, \"17(Door closed)=1\" (--json: a \"names\" object beside \"values\").\n"
        "Ctrl-C, --seconds or --count end\n"
        "the run, which prints\n"
        "  cycles: C requests: R failures: F\n"
        "Exit status 1 (with a one-line reason on stderr) when the controller was never\n"
        "identified or a named kind never answered.\n"
        "Example: ryvorn-cli --udp 192.168.0.100 monitor io indicators --interval 200 --changes");
    monitor->callback([&ctx, o] { RunMonitor(ctx, *o); });
}

}  // namespace ryvorn::cli
