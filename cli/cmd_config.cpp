// SPDX-License-Identifier: MIT
// The "config" subcommands: the controller's configuration tree discovered, read,
// written, watched, and exported to or imported from a CSV value file.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/input_file.h"
#include "config/config_exchange.h"
#include "config/config_import.h"
#include "config/config_text.h"
#include "device/json_text.h"
#include "device/main_thread_invoker.h"
#include "device/modules/config_module.h"
#include "device/modules/transfer_text.h"
#include "device/sbc_device.h"

namespace ryvorn::cli {

namespace {

// Discovery asks every node and property with its own time-out and attempts: a large
// tree on a slow line takes minutes, a silent controller ends it by itself.
constexpr auto PassTimeout = std::chrono::minutes(10);

struct ConfigOptions {
    bool Json = false;
    std::string Description;  // the tree from this file instead of a discovery
    std::string Save;
    std::vector<std::string> Names;
    int Seconds = 10;
    int Interval = static_cast<int>(TConfigCommunicator::DefaultLivePeriod.count());  // ms
    std::string File;
    std::string Node;
    bool Offline = false;
    bool DryRun = false;
};

// The tree's texts are Latin-1, the terminal's UTF-8.
void Print(const std::string& line) { std::fputs((Latin1ToUtf8(line) + "\n").c_str(), stdout); }

// A name as the file gave it, on one line of printable text: a damaged file puts no control
// bytes on the terminal (EscapedText makes a carriage return a line break; here it stays
// an escape like the other control bytes).
std::string OneLineText(const std::string& bytes) {
    std::string text;
    for (const char c : EscapedText(bytes)) text += c == '\n' ? std::string("\\x0D") : std::string(1, c);
    return text;
}

// What the command line shows of the exchange: progress on a terminal, the live status.
class CliView : public TConfigViewHooks {
  public:
    std::function<void(const std::string& label, bool red)> OnResult;
    void ShowDiscoveryPanel(const std::string& text) override {
        if (::isatty(2)) std::fprintf(stderr, "\r%-60s", text.c_str());
    }
    void HideDiscoveryPanel() override {
        if (::isatty(2)) std::fprintf(stderr, "\r%-60s\r", "");
    }
    void ShowResult(const std::string& label, bool red) override {
        if (OnResult) OnResult(label, red);
    }
};

// Records what the properties announce while it observes them.
class ChangeRecorder : public TObserver {
  public:
    std::function<void(TConfigNodeProperty&)> OnChange;
    void Watch(TConfigNodeProperty& property) {
        property.AddObserver(this);
        Watched_.emplace_back(&property, property.FullName());
    }
    // Stops observing the properties the tree still holds (a rediscovery frees the others).
    void Forget(const TConfigTree& tree) {
        for (const auto& [property, name] : Watched_) {
            if (tree.FindProperty(name) == property) property->RemoveObserver(this);
        }
        Watched_.clear();
    }
    void ObservableUpdate(TObservable& subject, const TMVMessage&) override {
        if (OnChange) OnChange(static_cast<TConfigNodeProperty&>(subject));
    }

  private:
    std::vector<std::pair<TConfigNodeProperty*, std::string>> Watched_;
};

// The tree, the controller's Config module and the exchange of one command. This thread
// is the main thread: it serves the configuration thread's hand-overs while it waits.
class ConfigSession {
  public:
    ConfigSession(CliContext& ctx, std::string command) : Ctx_(ctx), Command_(std::move(command)) {}
    ~ConfigSession() { Exchange_.reset(); }

    TConfigTree Tree;
    CliView View;

    bool Fail(const std::string& text, int code = 1) {
        Ctx_.Fail("config " + Command_ + ": " + text, code);
        return false;
    }

    // The files the command reads, checked before the link is opened.
    bool InputFiles(const std::string& description, const std::string& file = {}) {
        if (!description.empty() && !CheckInputFile(Ctx_, "config " + Command_, description)) return false;
        return file.empty() || CheckInputFile(Ctx_, "config " + Command_, file);
    }

    // The link, and a controller that has the configuration tree.
    bool Connect() {
        TLink* link = Ctx_.Link();
        if (!link) return false;
        Device_ = std::make_unique<TOxSbcDevice>(link->Address(), link->Prot());
        TOxSbcConfigModule& module = ConfigModule(*Device_);
        if (!module.Availability())
            return Fail("no reply to the availability request, " + module.LastFailureReason());
        if (!module.Available()) return Fail("the controller has no configuration tree");
        Operations_ = std::make_unique<TModuleConfigOperations>(module);
        Exchange_ = std::make_unique<TConfigExchange>(Tree, *Operations_, Invoker_, View);
        return true;
    }
    TConfigExchange& Exchange() { return *Exchange_; }

    // The tree from a description file, or none (a usage error names the file).
    bool LoadDescription(const std::string& file) {
        try {
            Tree.LoadFromXmlFile(file);
        } catch (const EConfigFileError& e) {
            return Fail(e.what());
        }
        if (Exchange_) Exchange_->FromXml = true;
        return true;
    }

    // Discovery and one read of every value. A read that fails fails the command, unless
    // the command goes on polling (a watch shows the failures as they come).
    bool Discover(bool readMustSucceed = true) {
        if (!Exchange_->Discover()) return Fail("the configuration thread did not pause");
        if (!Settle()) return false;
        if (Exchange_->Communicator().Result() != TConfigCommunicator::crOk)
            return Fail("DISCOVER MIB FAILED (a node of the tree did not answer)");
        return !readMustSucceed || ReadSucceeded();
    }

    // One read of the properties given.
    bool Read(const std::vector<TConfigNodeProperty*>& properties, bool readMustSucceed = true) {
        if (!Exchange_->Read(properties)) return Fail("the configuration thread did not pause");
        return Settle() && (!readMustSucceed || ReadSucceeded());
    }

    // The description file, else discovery; then the values read.
    bool Prepare(const ConfigOptions& o, bool readMustSucceed = true) {
        if (!Connect()) return false;
        if (o.Description.empty()) return Discover(readMustSucceed);
        if (!LoadDescription(o.Description)) return false;
        std::vector<TConfigNodeProperty*> all;
        for (TIterator it = Tree.AllProperties(); !it.Empty();) all.push_back(it.Next());
        return Read(all, readMustSucceed);
    }

    // Waits until the exchange has no pass to run, then leaves it paused.
    bool Settle() {
        const bool settled = Invoker_.WaitServing([this] { return Exchange_->IsSettled(); },
                                                  TMainThreadInvoker::Clock::now() + PassTimeout);
        Exchange_->StopCommunication();
        if (!settled) return Fail("the exchange with the controller did not end");
        return true;
    }
    // Runs the exchange (live polling) for a while.
    void RunFor(std::chrono::milliseconds time) {
        Invoker_.WaitServing([] { return false; }, TMainThreadInvoker::Clock::now() + time);
        Exchange_->StopCommunication();
    }
    bool WaitSettled() {
        return Invoker_.WaitServing([this] { return Exchange_->IsSettled(); },
                                    TMainThreadInvoker::Clock::now() + PassTimeout);
    }

  private:
    bool ReadSucceeded() {
        // The read pass's own result: live polling after it may have failed a read since.
        if (const TConfigNodeProperty* failed = Exchange_->ReadPassFailure())
            return Fail("reading " + Latin1ToUtf8(failed->FullName()) + " (" + failed->IndexPathText() +
                        ") failed: " + ConfigModule(*Device_).LastFailureReason());
        return true;
    }

    CliContext& Ctx_;
    std::string Command_;
    TQueueInvoker Invoker_;
    std::unique_ptr<TOxSbcDevice> Device_;
    std::unique_ptr<TModuleConfigOperations> Operations_;
    std::unique_ptr<TConfigExchange> Exchange_;
};

// Whether the text is a number path as "config discover" prints it beside a caption ("1.2").
bool IsNumberPath(const std::string& text) {
    if (text.empty() || text.front() == '.' || text.back() == '.') return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '.' ? text[i - 1] == '.' : !std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

// A property by its full name or by the number "config discover" prints beside its
// caption ("1.2 Capacity"); nullptr when there is none.
TConfigNodeProperty* FindPropertyNamed(TConfigTree& tree, const std::string& name) {
    // The command line is UTF-8, the tree's names Latin-1.
    if (TConfigNodeProperty* property = tree.FindProperty(Utf8ToLatin1(name))) return property;
    if (!IsNumberPath(name)) return nullptr;
    for (TIterator it = tree.AllProperties(); !it.Empty();) {
        TConfigNodeProperty* property = it.Next();
        if (property->IndexPathText() == name) return property;
    }
    return nullptr;
}

// A node by its name path or its number path; nullptr when there is none.
TConfigNode* FindNodeNamed(TConfigTree& tree, const std::string& name) {
    if (TConfigNode* node = tree.FindNode(Utf8ToLatin1(name))) return node;
    if (!IsNumberPath(name)) return nullptr;
    std::vector<TConfigNode*> all{&tree.Root()};
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i]->IndexPathText() == name) return all[i];
        for (int k = 0; k < all[i]->Nodes().Count(); ++k) all.push_back(&all[i]->Nodes().Item(k));
    }
    return nullptr;
}

// The properties NAMES select: a property by its full name, or every property of a node's
// subtree by its name path; none given: all. nullopt (a usage error) for an unknown name.
std::optional<std::vector<TConfigNodeProperty*>> Select(ConfigSession& s,
                                                        const std::vector<std::string>& names) {
    std::vector<TConfigNodeProperty*> selected;
    std::set<TConfigNodeProperty*> seen;
    const auto add = [&](TConfigNodeProperty* p) {
        if (seen.insert(p).second) selected.push_back(p);
    };
    if (names.empty()) {
        for (TIterator it = s.Tree.AllProperties(); !it.Empty();) add(it.Next());
        return selected;
    }
    for (const std::string& name : names) {
        // A number path names the property discover printed it beside before a node.
        if (TConfigNodeProperty* property = FindPropertyNamed(s.Tree, name)) {
            add(property);
        } else if (TConfigNode* node = FindNodeNamed(s.Tree, name)) {
            for (TIterator it = node->AllProperties(true); !it.Empty();) add(it.Next());
        } else {
            s.Fail("no property or node named " + name, 2);
            return std::nullopt;
        }
    }
    return selected;
}

void PrintTree(const TConfigNode& node, int depth) {
    const std::string indent(static_cast<size_t>(depth) * 2, ' ');
    Print(indent + node.Name);
    for (int i = 0; i < node.Properties.Count(); ++i) {
        const TConfigNodeProperty& p = node.Properties.Item(i);
        if (!p.Hidden()) Print(indent + "  " + p.GetCaption());
    }
    for (int i = 0; i < node.Nodes().Count(); ++i) PrintTree(node.Nodes().Item(i), depth + 1);
}

std::string JsonTree(const TConfigNode& node) {
    std::string json = "{\"name\": " + JsonText(node.Name) + ", \"path\": " + JsonText(node.IndexPathText()) +
                       ", \"properties\": [";
    bool first = true;
    for (int i = 0; i < node.Properties.Count(); ++i) {
        const TConfigNodeProperty& p = node.Properties.Item(i);
        if (p.Hidden()) continue;
        json += std::string(first ? "" : ", ") + "{\"path\": " + JsonText(p.IndexPathText()) +
                ", \"name\": " + JsonText(p.Name) + ", \"readable\": " + (p.Readable() ? "true" : "false") +
                ", \"writable\": " + (p.Writable() ? "true" : "false");
        if (p.Readable()) json += ", \"value\": " + JsonText(p.GetValueText());
        json += "}";
        first = false;
    }
    json += "], \"nodes\": [";
    for (int i = 0; i < node.Nodes().Count(); ++i) json += (i ? ", " : "") + JsonTree(node.Nodes().Item(i));
    return json + "]}";
}

// Writes the properties (their new values stored already) and reports each one; true
// when every write was accepted.
bool WriteAndReport(ConfigSession& s, const std::vector<TConfigNodeProperty*>& properties, bool rediscover,
                    bool json) {
    struct Written {
        std::string Name;
        std::string Message;
    };
    std::vector<Written> written;
    std::map<TConfigNodeProperty*, size_t> index;
    ChangeRecorder messages;
    for (TConfigNodeProperty* p : properties) {
        index[p] = written.size();
        written.push_back({p->FullName(), {}});
        messages.Watch(*p);
    }
    // The messages are taken as they come: a rediscovery after the writes frees the properties.
    messages.OnChange = [&](TConfigNodeProperty& p) {
        const auto it = index.find(&p);
        if (it != index.end()) written[it->second].Message = p.Message();
    };
    const bool started =
        rediscover ? s.Exchange().WriteAndRediscover(properties) : s.Exchange().Apply(properties);
    if (!started) {
        messages.Forget(s.Tree);
        return s.Fail("the configuration thread did not pause");
    }
    const bool settled = s.WaitSettled();
    s.Exchange().StopCommunication();
    messages.OnChange = nullptr;
    messages.Forget(s.Tree);
    const auto& failed = s.Exchange().Communicator().FailedWrites();
    std::string jsonText = "[";
    for (size_t i = 0; i < written.size(); ++i) {
        const bool ok = std::find(failed.begin(), failed.end(), written[i].Name) == failed.end();
        const std::string message = written[i].Message.empty() && ok ? "ok" : written[i].Message;
        if (json) {
            jsonText += std::string(i ? ", " : "") + "{\"name\": " + JsonText(written[i].Name) +
                        ", \"accepted\": " + (ok ? "true" : "false") + ", \"message\": " + JsonText(message) +
                        "}";
        } else {
            Print(written[i].Name + ": " + message);
        }
    }
    if (json) Print(jsonText + "]");
    if (!settled) return s.Fail("the exchange with the controller did not end");
    if (!failed.empty()) {
        std::string error = s.Exchange().WriteError();
        for (char& c : error)
            if (c == '\r') c = ' ';
        return s.Fail(error);
    }
    return true;
}

void AddDiscover(CLI::App& config, CliContext& ctx) {
    auto o = std::make_shared<ConfigOptions>();
    auto* cmd = config.add_subcommand("discover", "Discover the configuration tree and read every value");
    cmd->add_option("--save", o->Save, "Also save the tree as a description file (XML)");
    cmd->add_flag("--json", o->Json, "Print the tree as JSON");
    cmd->callback([&ctx, o] {
        ConfigSession s(ctx, "discover");
        if (!s.Connect() || !s.Discover()) return;
        if (o->Json) {
            Print(JsonTree(s.Tree.Root()));
        } else {
            PrintTree(s.Tree.Root(), 0);
        }
        if (!o->Save.empty()) {
            try {
                s.Tree.SaveToXmlFile(o->Save);
            } catch (const EConfigFileError& e) {
                s.Fail(e.what());
            }
        }
    });
}

void AddRead(CLI::App& config, CliContext& ctx) {
    auto o = std::make_shared<ConfigOptions>();
    auto* cmd = config.add_subcommand("read", "Read values: FULLNAME = TEXT per readable property");
    cmd->add_option("names", o->Names,
                    "Properties (full names or the numbers discover prints) and nodes (name or number "
                    "paths); all when none");
    cmd->add_option("--description", o->Description, "The tree from this description file, no discovery");
    cmd->add_flag("--json", o->Json, "Print the values as a JSON list");
    cmd->callback([&ctx, o] {
        ConfigSession s(ctx, "read");
        if (!s.InputFiles(o->Description)) return;
        if (!s.Connect()) return;
        std::vector<TConfigNodeProperty*> selected;
        if (o->Description.empty()) {
            if (!s.Discover()) return;
            auto chosen = Select(s, o->Names);
            if (!chosen) return;
            selected = *chosen;
        } else {
            if (!s.LoadDescription(o->Description)) return;
            auto chosen = Select(s, o->Names);
            if (!chosen || !s.Read(*chosen)) return;
            selected = *chosen;
        }
        std::string json = "[";
        bool first = true;
        for (TConfigNodeProperty* p : selected) {
            if (!p->Readable() || !p->HasValue()) continue;
            if (o->Json) {
                json += std::string(first ? "" : ", ") + "{\"name\": " + JsonText(p->FullName()) +
                        ", \"value\": " + JsonText(p->GetValueText()) + "}";
            } else {
                Print(p->FullName() + " = " + p->GetValueText());
            }
            first = false;
        }
        if (o->Json) Print(json + "]");
    });
}

void AddWrite(CLI::App& config, CliContext& ctx) {
    auto o = std::make_shared<ConfigOptions>();
    auto* cmd = config.add_subcommand("write", "Write values given as FULLNAME=TEXT");
    cmd->add_option("assignments", o->Names, "FULLNAME=TEXT, the text as the editors take it")->required();
    cmd->add_option("--description", o->Description, "The tree from this description file, no discovery");
    cmd->add_flag("--json", o->Json, "Print the outcome as a JSON list");
    cmd->callback([&ctx, o] {
        ConfigSession s(ctx, "write");
        if (!s.InputFiles(o->Description)) return;
        if (!s.Prepare(*o)) return;
        // Every text is checked before anything is sent.
        std::vector<TConfigNodeProperty*> changed;
        for (const std::string& assignment : o->Names) {
            const size_t eq = assignment.find('=');
            if (eq == std::string::npos) return (void)s.Fail("expected FULLNAME=TEXT, got " + assignment, 2);
            const std::string name = assignment.substr(0, eq);
            TConfigNodeProperty* p = FindPropertyNamed(s.Tree, name);
            if (!p || !p->HasValue()) return (void)s.Fail("no property named " + name, 2);
            const std::string shownName = Latin1ToUtf8(p->FullName());
            if (!p->Writable()) return (void)s.Fail(shownName + " is not writable", 2);
            const TValueTextResult result = p->SetValueText(Utf8ToLatin1(assignment.substr(eq + 1)), true);
            if (result != TValueTextResult::Ok && result != TValueTextResult::Empty)
                return (void)s.Fail(
                    shownName + ": " + ValueTextResultText(result) + " [" + assignment.substr(eq + 1) + "]",
                    2);
            if (result == TValueTextResult::Empty) return (void)s.Fail(shownName + ": no value given", 2);
            if (std::find(changed.begin(), changed.end(), p) == changed.end()) changed.push_back(p);
        }
        // In property order, as the editors give them.
        std::vector<TConfigNodeProperty*> ordered;
        for (TIterator it = s.Tree.AllProperties(); !it.Empty();) {
            TConfigNodeProperty* p = it.Next();
            if (std::find(changed.begin(), changed.end(), p) != changed.end()) ordered.push_back(p);
        }
        WriteAndReport(s, ordered, false, o->Json);
    });
}

void AddWatch(CLI::App& config, CliContext& ctx) {
    auto o = std::make_shared<ConfigOptions>();
    auto* cmd = config.add_subcommand("watch", "Poll the live values: FULLNAME = TEXT per change");
    cmd->add_option("nodes", o->Names, "Nodes (name or number paths) to watch; all when none");
    cmd->add_option("--seconds", o->Seconds, "How long to watch")->check(CLI::Range(0, 86400));
    cmd->add_option("--interval", o->Interval,
                    "Read the live values every MS milliseconds, default 200 (0: one round straight after "
                    "the other)")
        ->check(CLI::Range(0, 3600000));
    cmd->add_option("--description", o->Description, "The tree from this description file, no discovery");
    cmd->callback([&ctx, o] {
        ConfigSession s(ctx, "watch");
        if (!s.InputFiles(o->Description)) return;
        ChangeRecorder changes;
        bool failing = false;
        s.View.OnResult = [&](const std::string& label, bool red) {
            if (red && !failing) Print("status: " + label);
            if (!red && failing && label.empty()) Print("status: ok");
            if (red || label.empty()) failing = red;
        };
        if (!s.Prepare(*o, false)) return;
        std::vector<TConfigNode*> nodes;
        for (const std::string& name : o->Names) {
            TConfigNode* node = FindNodeNamed(s.Tree, name);
            if (!node) return (void)s.Fail("no node named " + name, 2);
            nodes.push_back(node);
        }
        if (!nodes.empty()) {
            std::vector<TConfigNode*> all{&s.Tree.Root()};
            for (size_t i = 0; i < all.size(); ++i) {
                for (int k = 0; k < all[i]->Nodes().Count(); ++k) all.push_back(&all[i]->Nodes().Item(k));
            }
            for (TConfigNode* node : all) node->SetExpanded(false);
            for (TConfigNode* node : nodes) node->SetExpanded(true);
        }
        changes.OnChange = [](TConfigNodeProperty& p) { Print(p.FullName() + " = " + p.GetValueText()); };
        for (TIterator it = s.Tree.AllProperties(); !it.Empty();) changes.Watch(*it.Next());
        TConfigCommunicator& c = s.Exchange().Communicator();
        c.Pause();
        c.SetLivePeriod(std::chrono::milliseconds(o->Interval));
        c.BuildLiveList();
        c.StartLive();
        c.Resume();
        s.RunFor(std::chrono::seconds(o->Seconds));
        changes.Forget(s.Tree);
        Print("reads: " + std::to_string(c.Reads()) + " failures: " + std::to_string(c.ReadFailures()));
    });
}

void AddExport(CLI::App& config, CliContext& ctx) {
    auto o = std::make_shared<ConfigOptions>();
    auto* cmd = config.add_subcommand("export", "Write the values of a subtree to a CSV value file");
    cmd->add_option("file", o->File, "The CSV file")->required();
    cmd->add_option("--node", o->Node, "The subtree's name path (default: the whole tree)");
    cmd->add_option("--description", o->Description, "The tree from this description file, no discovery");
    cmd->add_flag("--offline", o->Offline, "With --description: the file's values, no controller");
    cmd->callback([&ctx, o] {
        ConfigSession s(ctx, "export");
        if (!s.InputFiles(o->Description)) return;
        if (o->Offline) {
            if (o->Description.empty()) return (void)s.Fail("--offline needs --description FILE.xml", 2);
            if (!s.LoadDescription(o->Description)) return;
        } else if (!s.Prepare(*o)) {
            return;
        }
        const TConfigNode* node = o->Node.empty() ? &s.Tree.Root() : FindNodeNamed(s.Tree, o->Node);
        if (!node) return (void)s.Fail("no node named " + o->Node, 2);
        try {
            s.Tree.ExportCsv(*node, o->File);
        } catch (const EConfigFileError& e) {
            s.Fail(e.what());
        }
    });
}

void AddImport(CLI::App& config, CliContext& ctx) {
    auto o = std::make_shared<ConfigOptions>();
    auto* cmd = config.add_subcommand("import", "Take the values of a CSV value file and write the changes");
    cmd->add_option("file", o->File, "The CSV file")->required();
    cmd->add_flag("--dry-run", o->DryRun, "Show the changes, write nothing");
    cmd->add_option("--description", o->Description, "The tree from this description file, no discovery");
    cmd->callback([&ctx, o] {
        ConfigSession s(ctx, "import");
        if (!s.InputFiles(o->Description, o->File)) return;
        if (!s.Prepare(*o)) return;
        // Every property that announces a change during the import is a change line.
        TConfigImport import;
        try {
            import.Run(s.Tree, o->File);
        } catch (const EConfigFileError& e) {
            return (void)s.Fail(e.what());
        }
        for (const TConfigChangeLine& line : import.Changes) Print(line.Text);
        for (const std::string& name : import.Missing) Print("missing: " + OneLineText(name));
        for (const std::string& error : import.Errors) Print("error: " + error);
        if (import.NoDifferences()) Print(TConfigImport::NoDifferencesText);
        const std::vector<TConfigNodeProperty*> changed = import.ChangedProperties();
        const auto& missing = import.Missing;
        const auto& errors = import.Errors;
        const bool applied = missing.empty() && errors.empty();
        if (!o->DryRun && !changed.empty() && !WriteAndReport(s, changed, true, false)) return;
        if (!applied)
            s.Fail(std::to_string(missing.size() + errors.size()) + " record(s) of " + o->File +
                   " not applied");
    });
}

}  // namespace

void AddConfigCommands(CLI::App& app, CliContext& ctx) {
    auto* config = app.add_subcommand("config", "The controller's configuration tree");
    config->require_subcommand(1);
    config->footer(
        "Names are full names (Root.Node.Property) and name paths (Root.Node), case ignored.\n"
        "Example: ryvorn-cli --udp 192.168.0.100 config write Device.Network.Port=6769");
    AddDiscover(*config, ctx);
    AddRead(*config, ctx);
    AddWrite(*config, ctx);
    AddWatch(*config, ctx);
    AddExport(*config, ctx);
    AddImport(*config, ctx);
}

}  // namespace ryvorn::cli
