// SPDX-License-Identifier: MIT
// The configuration thread and its sequencing over an in-memory controller.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "config/config_exchange.h"
#include "device/main_thread_invoker.h"
#include "tests/config/config_fixture.h"

namespace ryvorn {
namespace {

using namespace ryvorn::testing;
using namespace std::chrono_literals;

// The controller's side of the tree, with the faults a test switches on.
struct FakeNode {
    // Name is what DiscoverNode reports; Properties and Values run in step, so entry k-1 of each
    // answers position k, and Children are addressed the same way starting at one.
    std::string Name;
    std::vector<TSbcConfigPropertyInfo> Properties;
    std::vector<int32_t> Values;
    std::vector<FakeNode> Children;

    // Appends a description and its starting value together so both vectors keep the same index,
    // and returns the node so calls chain as the fixture does for Root and Deep.
    FakeNode& Property(TSbcConfigPropertyInfo info, int32_t value) {
        Properties.push_back(std::move(info));
        Values.push_back(value);
        return *this;
    }
};

// In-memory TConfigOperations for the exchange's thread. Each call locks Mutex and appends a line
// to Log before anything else, so even unanswered requests show in the sequence the tests compare.
// It then answers from Root, returns NoAnswer when a drop counter or the lost path applies, or
// returns Refused when the path finds nothing.
class FakeController : public TConfigOperations {
  public:
    // Root stands at path "1". Tests edit it before Start, or under Mutex while the exchange is
    // running.
    FakeNode Root;
    // Unanswered requests: the next N of each kind.
    int DropNodes = 0, DropProperties = 0, DropReads = 0, DropWrites = 0;
    std::string RefuseWrite;                       // the next write is refused with this message
    std::string PathOfNodeToLose;                  // a node that never answers ("1.2")
    std::function<void(FakeController&)> OnWrite;  // after a write is taken

    // Reports the node's name and its child and property counts, narrowed to uint8_t.
    TConfigOutcome DiscoverNode(TSbcConfigDiscover& r) override {
        std::lock_guard lock(Mutex);
        Log.push_back("node " + r.Path.Text());
        // Drop is evaluated first, so a pending DropNodes is used up even by a request for the
        // lost path; the lost path itself never runs out and answers NoAnswer every time.
        if (Drop(DropNodes) || r.Path.Text() == PathOfNodeToLose) return TConfigOutcome::NoAnswer;
        const FakeNode* node = Find(r.Path.Positions, r.Path.Size());
        if (!node) return TConfigOutcome::Refused;
        r.Name = node->Name;
        r.NodeCount = static_cast<uint8_t>(node->Children.size());
        r.PropertyCount = static_cast<uint8_t>(node->Properties.size());
        return TConfigOutcome::Accepted;
    }
    // Number is one-based: 0, or a number past the node's property count, is Refused.
    TConfigOutcome DiscoverProperty(TSbcConfigPropertyInfo& r) override {
        std::lock_guard lock(Mutex);
        Log.push_back("describe " + r.Path.Text() + "#" + std::to_string(r.Number));
        if (Drop(DropProperties)) return TConfigOutcome::NoAnswer;
        const FakeNode* node = Find(r.Path.Positions, r.Path.Size());
        if (!node || r.Number == 0 || r.Number > node->Properties.size()) return TConfigOutcome::Refused;
        // The stored description carries the Path and Number it was built with, so the request's
        // own are saved and restored around the copy; otherwise the reply would name the stored
        // info's path.
        const TConfigPath path = r.Path;
        const uint8_t number = r.Number;
        r = node->Properties[r.Number - 1u];
        r.Path = path;
        r.Number = number;
        return TConfigOutcome::Accepted;
    }
    // Every accepted read sets Status 1, the number, and a text made from it; the tree's displayed
    // text comes from the number and format, not from this Text.
    TConfigOutcome ReadValue(TSbcConfigPropertyGet& r) override {
        std::lock_guard lock(Mutex);
        Log.push_back("read " + r.Path.Text());
        if (Drop(DropReads)) return TConfigOutcome::NoAnswer;
        int32_t* value = ValueAt(r.Path);
        if (!value) return TConfigOutcome::Refused;
        r.Status = 1;
        r.Value = *value;
        r.Text = "text " + std::to_string(*value);
        return TConfigOutcome::Accepted;
    }
    // acknowledged selects the "write5" log form. The order of checks matters: a refusal wins over
    // drops, so with both set the first write is refused and the drops fall on the writes after
    // it, as in the failure test.
    TConfigOutcome WriteValue(TSbcConfigPropertySet& r, bool acknowledged) override {
        std::lock_guard lock(Mutex);
        Log.push_back(std::string(acknowledged ? "write5 " : "write ") + r.Path.Text() + "=" +
                      (r.IsText ? r.Text : std::to_string(r.Value)));
        if (!RefuseWrite.empty()) {
            // std::exchange empties RefuseWrite, so only one write is refused per setting.
            r.Message = std::exchange(RefuseWrite, {});
            return TConfigOutcome::Refused;
        }
        if (Drop(DropWrites)) {
            // A dropped write still carries a message; after three silent attempts this is the
            // text the property shows.
            r.Message = "Unspecified communication error";
            return TConfigOutcome::NoAnswer;
        }
        int32_t* value = ValueAt(r.Path);
        if (!value) return TConfigOutcome::Refused;
        *value = r.Value;
        r.Message.clear();
        // OnWrite runs with Mutex held, so it may change Root directly but must not call TakeLog
        // or Value, which would lock Mutex a second time.
        if (OnWrite) OnWrite(*this);
        return TConfigOutcome::Accepted;
    }

    // Returns the log and empties it in one locked step, so each caller sees only the lines since
    // the previous call.
    std::vector<std::string> TakeLog() {
        std::lock_guard lock(Mutex);
        return std::exchange(Log, {});
    }
    // Takes one character per position, so only positions 1 to 9 work: "1.1" gives {1, 1}.
    // ValueAt's result is dereferenced unchecked, so the path must name an existing value.
    int32_t Value(const std::string& path) {
        std::lock_guard lock(Mutex);
        TConfigPath p;
        for (char c : path)
            if (c != '.') p.Positions.push_back(static_cast<uint8_t>(c - '0'));
        return *ValueAt(p);
    }
    // Public so tests can hold it while changing Root or a drop counter as the exchange's thread
    // calls in.
    std::mutex Mutex;

  private:
    // Counts down only while positive: starting from 2 it returns true, true, then false, leaving
    // 0.
    static bool Drop(int& count) { return count > 0 && count-- > 0; }
    // The first position must be 1 for Root; each later one picks Children[p - 1]. depth limits
    // how many positions are walked, so ValueAt can stop before the last. For example {1, 1, 1} at
    // depth 3 reaches Root, Sub, then Deep.
    FakeNode* Find(const std::vector<uint8_t>& p, size_t depth) {
        if (depth == 0 || p[0] != 1) return nullptr;
        FakeNode* node = &Root;
        for (size_t i = 1; i < depth; ++i) {
            if (p[i] == 0 || p[i] > node->Children.size()) return nullptr;
            node = &node->Children[p[i] - 1u];
        }
        return node;
    }
    int32_t* ValueAt(const TConfigPath& path) {
        if (path.Size() < 2) return nullptr;
        FakeNode* node = Find(path.Positions, path.Size() - 1);
        const uint8_t k = path.Positions.back();
        if (!node || k == 0 || k > node->Values.size()) return nullptr;
        return &node->Values[k - 1u];
    }
    // Guarded by Mutex; read and emptied only through TakeLog.
    std::vector<std::string> Log;
};

// What the page would show.
struct RecordingView : TConfigViewHooks {
    std::vector<std::string> Results;
    std::vector<std::string> Panel;
    std::vector<std::string> Errors;
    int Builds = 0;
    int Settles = 0;
    void BuildView() override { ++Builds; }
    void ShowDiscoveryPanel(const std::string& text) override { Panel.push_back(text); }
    // A label equal to the last one recorded is skipped, so a result reported again and again
    // appears once; red appends " (red)" to the label.
    void ShowResult(const std::string& label, bool red) override {
        if (Results.empty() || Results.back() != label + (red ? " (red)" : ""))
            Results.push_back(label + (red ? " (red)" : ""));
    }
    void ShowWriteError(const std::string& text) override { Errors.push_back(text); }
    void Settled() override { ++Settles; }
};

// Attribute word for Sub.Count, the only property built with cfgattr::Live, which is why the live
// list is expected to hold exactly one entry.
constexpr uint16_t Live = 1 | cfgattr::Live;

// Start must be called before Comm or any exchange call, since exchange is empty until then.
// WaitFor hands a condition and a deadline to invoker.WaitServing and returns its answer.
struct ConfigExchangeTest : ::testing::Test {
    FakeController controller;
    TConfigTree tree;
    TQueueInvoker invoker;
    RecordingView view;
    std::unique_ptr<TConfigExchange> exchange;

    ConfigExchangeTest() {
        // Root: A (number, 1 decimal), B (list), then child Sub with a live Count and a
        // grandchild Deep with Level (re-read node) and Go (rediscover).
        controller.Root.Name = "Root";
        controller.Root.Property(Info("A", RW, 1, 0, 1000), 15)
            .Property(Info("B", RW, FormatList, 0, 1, {}, {"no", "yes"}), 1);
        FakeNode sub;
        sub.Name = "Sub";
        sub.Property(Info("Count", Live, 0), 4);
        FakeNode deep;
        deep.Name = "Deep";
        deep.Property(Info("Level", RW | cfgattr::RereadNode, 0), 3)
            .Property(Info("Go", RW | cfgattr::Rediscover, 0), 0);
        // Pushed by copy, so Deep and Sub must be complete first; later changes go through
        // controller.Root.Children.
        sub.Children.push_back(deep);
        controller.Root.Children.push_back(sub);
    }
    // Resetting in the destructor body ends the exchange before any member is destroyed, so the
    // controller, invoker and view it was given outlive it.
    ~ConfigExchangeTest() override { exchange.reset(); }

    void Start() { exchange = std::make_unique<TConfigExchange>(tree, controller, invoker, view); }
    TConfigCommunicator& Comm() { return exchange->Communicator(); }
    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
        return invoker.WaitServing(done, TMainThreadInvoker::Clock::now() + limit);
    }
    void DiscoverAndSettle() {
        // Settles is taken before Discover, so only a settle that comes after this call ends the
        // wait.
        const int settles = view.Settles;
        exchange->Discover();
        ASSERT_TRUE(WaitFor([&] { return view.Settles > settles; }));
    }
    TConfigNodePropertyValue& Value(const char* name) {
        // FindProperty returns the base type; the cast assumes the name is a value property, as
        // every name passed here is.
        return static_cast<TConfigNodePropertyValue&>(*tree.FindProperty(name));
    }
    // The log without the live polling's reads.
    std::vector<std::string> PassLog() {
        // "read 1.1.1" is Count, the one live value, whose polling reads arrive in numbers that
        // depend on timing; dropping them lets pass logs be compared exactly.
        std::vector<std::string> log;
        for (auto& line : controller.TakeLog())
            if (line != "read 1.1.1") log.push_back(line);
        return log;
    }
};

TEST_F(ConfigExchangeTest, DiscoversDepthFirstReadsOnceThenPollsTheLiveValues) {
    Start();
    DiscoverAndSettle();
    auto log = controller.TakeLog();
    // The pass is depth-first: a node, its descriptions, then its children; all reads follow
    // afterwards in the same order. Lines after the thirteenth are live reads whose number varies.
    log.resize(13);  // live polling follows
    EXPECT_EQ(
        log, (std::vector<std::string>{"node 1", "describe 1#1", "describe 1#2", "node 1.1", "describe 1.1#1",
                                       "node 1.1.1", "describe 1.1.1#1", "describe 1.1.1#2", "read 1.1",
                                       "read 1.2", "read 1.1.1", "read 1.1.1.1", "read 1.1.1.2"}));
    // A holds 15 and is shown with one decimal.
    EXPECT_EQ(Value("Root.A").GetValueText(), "1.5");
    EXPECT_EQ(Value("Root.B").GetValueText(), "yes");
    EXPECT_EQ(Value("Root.Sub.Deep.Level").GetValueText(), "3");
    EXPECT_EQ(view.Builds, 1);
    EXPECT_EQ(view.Panel.front(), "Start discovering device.");
    EXPECT_NE(std::find(view.Panel.begin(), view.Panel.end(), "discovered node: 1.1.1"), view.Panel.end());
    EXPECT_NE(std::find(view.Panel.begin(), view.Panel.end(), "Reading property value: 1.2"),
              view.Panel.end());
    EXPECT_EQ(Comm().State(), TConfigCommunicator::TState::Live);
    ASSERT_EQ(Comm().LiveList.Count(), 1);

    // The live value follows the controller.
    {
        std::lock_guard lock(controller.Mutex);
        controller.Root.Children[0].Values[0] = 9;
    }
    EXPECT_TRUE(WaitFor([&] { return Value("Root.Sub.Count").Value() == 9; }));

    // A collapsed node's live property is not polled; expanding it polls it again.
    exchange->StopCommunication();
    tree.FindNode("Root.Sub")->SetExpanded(false);
    controller.TakeLog();
    Comm().StartLive();
    Comm().Resume();
    const uint64_t reads = Comm().Reads();
    // The condition never holds, so this just lets the full 300 ms pass.
    WaitFor([] { return false; }, 300ms);
    EXPECT_EQ(Comm().Reads(), reads);
    EXPECT_TRUE(controller.TakeLog().empty());
    tree.FindNode("Root.Sub")->SetExpanded(true);
    // More than three new reads shows that expanding Sub alone restarted the polling.
    EXPECT_TRUE(WaitFor([&] { return Comm().Reads() > reads + 3; }));
}

TEST_F(ConfigExchangeTest, AnEmptyRootIsOneNodeAndTheExchangeRests) {
    // No properties and no children: a single node request and nothing to read, so nothing is
    // polled and the state stays Idle instead of Live.
    controller.Root = FakeNode{"Lonely", {}, {}, {}};
    Start();
    DiscoverAndSettle();
    EXPECT_EQ(controller.TakeLog(), (std::vector<std::string>{"node 1"}));
    EXPECT_EQ(tree.Root().Name, "Lonely");
    EXPECT_EQ(Comm().State(), TConfigCommunicator::TState::Idle);
}

TEST_F(ConfigExchangeTest, UndescribablePropertiesKeepTheirPlacesAndALostNodeFailsTheDiscovery) {
    // C goes in at position 2 with value 2, pushing B to position 3.
    controller.Root.Properties[0].Class = 7;  // a class this system does not know
    controller.Root.Properties.insert(controller.Root.Properties.begin() + 1, Info("C", RW, 0));
    controller.Root.Values.insert(controller.Root.Values.begin() + 1, 2);
    Start();
    exchange->Discover();
    ASSERT_TRUE(WaitFor([&] { return view.Settles > 0; }));
    ASSERT_EQ(tree.Root().Properties.Count(), 3);
    EXPECT_TRUE(tree.Root().Properties.Item(0).Hidden());
    // The unknown property keeps its slot, hidden and without a value, so the positions after it
    // still match the controller's.
    EXPECT_FALSE(tree.Root().Properties.Item(0).HasValue());
    // B is still read at its own position.
    EXPECT_EQ(Value("Root.B").IndexPathText(), "1.3");
    EXPECT_EQ(Value("Root.B").GetValueText(), "yes");

    // Three unanswered descriptions make a placeholder too.
    controller.TakeLog();
    // The first description asked takes all three dropped answers; it becomes a placeholder too,
    // while C still reads.
    controller.DropProperties = 3;
    const int settles = view.Settles;
    exchange->Discover();
    ASSERT_TRUE(WaitFor([&] { return view.Settles > settles; }));
    EXPECT_TRUE(tree.Root().Properties.Item(0).Hidden());
    EXPECT_EQ(Value("Root.C").GetValueText(), "2");
    // An empty label: placeholders do not count as a failed discovery.
    EXPECT_EQ(exchange->ResultLabel(), "");

    // A node that never answers ends the discovery; what came before it stays.
    controller.TakeLog();
    // The deepest node never answers; the log shows it asked three times before the pass gives up.
    controller.PathOfNodeToLose = "1.1.1";
    const int again = view.Settles;
    exchange->Discover();
    ASSERT_TRUE(WaitFor([&] { return view.Settles > again; }));
    EXPECT_EQ(Comm().Result(), TConfigCommunicator::crDiscoverFailed);
    EXPECT_EQ(exchange->ResultLabel(), "DISCOVER MIB FAILED");
    EXPECT_EQ(Comm().State(), TConfigCommunicator::TState::Idle);
    EXPECT_NE(tree.FindNode("Root.Sub"), nullptr);
    // Sub keeps the child entry added before its request went unanswered.
    EXPECT_EQ(tree.FindNode("Root.Sub")->Nodes().Count(), 1);  // added, never named
    const auto log = controller.TakeLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "node 1.1.1"), 3);
}

TEST_F(ConfigExchangeTest, ATreeWithAPlaceholderSavesAFileThatLoadsBack) {
    // The unknown class leaves a placeholder at position 1; saving, loading and saving again must
    // give the same text, with B still at 1.2.
    controller.Root.Properties[0].Class = 7;  // a class this system does not know
    Start();
    DiscoverAndSettle();
    exchange->StopCommunication();
    ASSERT_FALSE(tree.Root().Properties.Item(0).HasValue());
    const std::string xml = tree.SaveToXmlText();
    TConfigTree loaded;
    ASSERT_NO_THROW(loaded.LoadFromXmlText(xml, "c.xml"));
    ASSERT_EQ(loaded.Root().Properties.Count(), 2);
    EXPECT_TRUE(loaded.Root().Properties.Item(0).Hidden());
    EXPECT_EQ(loaded.FindProperty("Root.B")->IndexPathText(), "1.2");
    EXPECT_EQ(loaded.SaveToXmlText(), xml);
}

TEST_F(ConfigExchangeTest, WritesRetryOnlySilenceAndTheFirstFailureIsNamed) {
    Start();
    DiscoverAndSettle();
    // Waits for a new settle after Apply and returns the pass's log without the live reads.
    const auto apply = [&](std::vector<TConfigNodeProperty*> changed) {
        const int settles = view.Settles;
        exchange->Apply(changed);
        EXPECT_TRUE(WaitFor([&] { return view.Settles > settles; }));
        return PassLog();
    };
    auto& a = Value("Root.A");
    auto& b = Value("Root.B");
    PassLog();
    // Two silent attempts, the third one taken.
    controller.DropWrites = 2;
    a.SetValueText("2.5", true);
    // A has one decimal, so "2.5" is sent as 25; two silent attempts are retried and the third is
    // taken.
    EXPECT_EQ(apply({&a}), (std::vector<std::string>{"write 1.1=25", "write 1.1=25", "write 1.1=25"}));
    EXPECT_EQ(controller.Value("1.1"), 25);
    EXPECT_EQ(Comm().Result(), 0);
    EXPECT_EQ(a.Message(), "");
    EXPECT_TRUE(view.Errors.empty());

    // A refusal is final; the pass goes on, fails, and names the first failure.
    controller.RefuseWrite = "Locked by switch";
    controller.DropWrites = 3;
    a.SetValueText("3", true);
    b.SetValueText("no", true);
    // A's refused write is sent once and never retried; B's write is retried and fails after three
    // silent attempts.
    EXPECT_EQ(apply({&a, &b}),
              (std::vector<std::string>{"write 1.1=30", "write 1.2=0", "write 1.2=0", "write 1.2=0"}));
    EXPECT_EQ(a.Message(), "Locked by switch");
    EXPECT_EQ(b.Message(), "Unspecified communication error");
    EXPECT_EQ(Comm().Result(), TConfigCommunicator::crWriteFailed);
    ASSERT_EQ(view.Errors.size(), 1u);
    // Only the first failure, A, is shown as an error; B's failure is kept in its own message.
    EXPECT_EQ(view.Errors[0], "Write failed on property [Root.A].\rMessage [ Locked by switch ]");
    // A failed write pass still returns to live polling, and the controller keeps A's previous
    // value.
    EXPECT_EQ(Comm().State(), TConfigCommunicator::TState::Live);
    EXPECT_EQ(controller.Value("1.1"), 25);
}

TEST_F(ConfigExchangeTest, ActionPropertiesSwitchToTheAcknowledgedForm) {
    // With Action set, the write uses the acknowledged form; "1" with one decimal goes out as 10,
    // and success sets the message "SUCCESSFUL".
    controller.Root.Properties[0].Attribute |= cfgattr::Action;
    Start();
    DiscoverAndSettle();
    PassLog();
    auto& a = Value("Root.A");
    a.SetValueText("1", true);
    const int settles = view.Settles;
    exchange->Apply({&a});
    ASSERT_TRUE(WaitFor([&] { return view.Settles > settles; }));
    EXPECT_EQ(PassLog(), (std::vector<std::string>{"write5 1.1=10"}));
    EXPECT_EQ(a.Message(), "SUCCESSFUL");
}

TEST_F(ConfigExchangeTest, RereadNodeAndRediscoverAfterAWrite) {
    Start();
    DiscoverAndSettle();
    PassLog();
    auto& level = Value("Root.Sub.Deep.Level");
    level.SetValueText("8", true);
    int settles = view.Settles;
    exchange->Apply({&level});
    ASSERT_TRUE(WaitFor([&] { return view.Settles > settles; }));
    // Level carries RereadNode, so its write is followed by reads of Deep's two values only, not a
    // full pass.
    EXPECT_EQ(PassLog(), (std::vector<std::string>{"write 1.1.1.1=8", "read 1.1.1.1", "read 1.1.1.2"}));

    // Writing Go grows the controller's tree: the whole tree is discovered again.
    controller.OnWrite = [](FakeController& c) {
        FakeNode extra;
        extra.Name = "Extra";
        c.Root.Children.push_back(extra);
    };
    // Go carries Rediscover; OnWrite runs under Mutex and adds a node to Root as the write is
    // taken, so the discovery after it must find Root.Extra.
    auto& go = Value("Root.Sub.Deep.Go");
    go.SetValueText("1", true);
    settles = view.Settles;
    exchange->Apply({&go});
    ASSERT_TRUE(WaitFor([&] { return view.Settles > settles; }));
    const auto log = PassLog();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "write 1.1.1.2=1");
    EXPECT_EQ(log[1], "node 1");
    EXPECT_NE(tree.FindNode("Root.Extra"), nullptr);
    EXPECT_EQ(Comm().LiveList.Count(), 1);  // rebuilt for the new tree
    // The rediscovery builds the view a second time.
    EXPECT_EQ(view.Builds, 2);
}

TEST_F(ConfigExchangeTest, SeveralReReadsCoverEachOtherAndNeverHideARediscovery) {
    FakeNode side;
    side.Name = "Side";
    side.Property(Info("Mark", RW | cfgattr::RereadNode, 0), 0);
    controller.Root.Children[0].Children.push_back(side);
    controller.Root.Properties[0].Attribute |= cfgattr::RereadAll;
    Start();
    DiscoverAndSettle();
    PassLog();
    const auto apply = [&](std::vector<TConfigNodeProperty*> changed) {
        const int settles = view.Settles;
        exchange->Apply(changed);
        EXPECT_TRUE(WaitFor([&] { return view.Settles > settles; }));
        return PassLog();
    };
    // Two re-read nodes side by side: their common parent is read again.
    auto& level = Value("Root.Sub.Deep.Level");
    auto& mark = Value("Root.Sub.Side.Mark");
    level.SetValueText("8", true);
    mark.SetValueText("5", true);
    // Both writes go out before any read; Sub's re-read also reads Count at 1.1.1, which PassLog
    // filters out, leaving Deep's and Side's values.
    EXPECT_EQ(apply({&level, &mark}),
              (std::vector<std::string>{"write 1.1.1.1=8", "write 1.1.2.1=5", "read 1.1.1.1", "read 1.1.1.2",
                                        "read 1.1.2.1"}));

    // A re-read of everything does not take the place of a rediscovery.
    auto& go = Value("Root.Sub.Deep.Go");
    auto& a = Value("Root.A");
    go.SetValueText("1", true);
    a.SetValueText("2", true);
    // Go asks for rediscovery and A for a re-read of everything; both writes happen first and the
    // rediscovery still follows.
    const auto log = apply({&go, &a});
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "write 1.1.1.2=1");
    EXPECT_EQ(log[1], "write 1.1=20");
    EXPECT_EQ(log[2], "node 1");
}

TEST_F(ConfigExchangeTest, TheReadPassKeepsItsOwnResultApartFromLivePolling) {
    Start();
    DiscoverAndSettle();
    EXPECT_EQ(exchange->ReadPassFailure(), nullptr);
    // A live read fails after the pass: the pass still read everything.
    {
        std::lock_guard lock(controller.Mutex);
        controller.DropReads = 1;
    }
    // One dropped live read sets FailedRead, yet the pass's own failure stays null.
    ASSERT_TRUE(WaitFor([&] { return Comm().FailedRead() != nullptr; }));
    EXPECT_EQ(exchange->ReadPassFailure(), nullptr);

    // A read of the pass itself fails: that one is named.
    exchange->StopCommunication();
    {
        std::lock_guard lock(controller.Mutex);
        controller.DropReads = 1;
    }
    const int settles = view.Settles;
    // ReadAll reports whether a pass was started; with communication stopped it starts one.
    ASSERT_TRUE(exchange->ReadAll());
    ASSERT_TRUE(WaitFor([&] { return view.Settles > settles; }));
    ASSERT_NE(exchange->ReadPassFailure(), nullptr);
    // A, at 1.1, is the pass's first read, so it takes the one dropped answer.
    EXPECT_EQ(exchange->ReadPassFailure()->FullName(), "Root.A");
}

// The live values are read once a period, whatever the controller's speed; a pause does
// not wait for the period to end.
TEST_F(ConfigExchangeTest, LivePollingReadsOnceAPeriod) {
    Start();
    DiscoverAndSettle();
    ASSERT_EQ(Comm().State(), TConfigCommunicator::TState::Live);
    ASSERT_EQ(Comm().LivePeriod(), TConfigCommunicator::DefaultLivePeriod);  // as the page has it
    const auto start = TMainThreadInvoker::Clock::now();
    const uint64_t before = Comm().Reads();
    WaitFor([] { return false; }, 700ms);
    const uint64_t reads = Comm().Reads() - before;
    // Elapsed periods, rounded down; with one live value the reads cannot exceed one per round,
    // plus one for a round begun at the start.
    const auto rounds = (TMainThreadInvoker::Clock::now() - start) / TConfigCommunicator::DefaultLivePeriod;
    EXPECT_GE(reads, 1u);
    EXPECT_LE(reads, static_cast<uint64_t>(rounds) + 1);  // the one live value, once a round

    // A round waiting for its turn parks at once when asked (after at most one more read,
    // the thread waits for the long period).
    Comm().SetLivePeriod(1h);
    const uint64_t slow = Comm().Reads();
    WaitFor([&] { return Comm().Reads() > slow; }, 1s);
    const auto pausing = TMainThreadInvoker::Clock::now();
    Comm().Pause();
    EXPECT_TRUE(Comm().IsSuspended());
    EXPECT_LT(TMainThreadInvoker::Clock::now() - pausing, TConfigCommunicator::PauseWatchdog);

    // Unpaced, the same controller is read as fast as it answers.
    Comm().SetLivePeriod(0ms);
    const uint64_t paced = Comm().Reads();
    Comm().Resume();
    EXPECT_TRUE(WaitFor([&] { return Comm().Reads() > paced + 50; }));
}

TEST_F(ConfigExchangeTest, TenFailedLiveReadsInARowShowTheErrorAndOneGoodReadClearsIt) {
    Start();
    DiscoverAndSettle();
    Comm().SetLivePeriod(1ms);  // the count of reads matters here, not their pace
    // Restarts live polling with the given number of dropped reads, then waits for every drop plus
    // two more reads so at least one good read follows the failures.
    const auto failAndRecover = [&](int failures) {
        exchange->StopCommunication();
        const uint64_t failed = Comm().ReadFailures();
        {
            std::lock_guard lock(controller.Mutex);
            controller.DropReads = failures;
        }
        const uint64_t reads = Comm().Reads();
        Comm().StartLive();
        Comm().Resume();
        // Every drop used, then one good read.
        EXPECT_TRUE(WaitFor([&] { return Comm().Reads() >= reads + static_cast<uint64_t>(failures) + 2; }));
        EXPECT_EQ(Comm().ReadFailures(), failed + static_cast<uint64_t>(failures));
    };
    view.Results.clear();
    failAndRecover(9);
    // Nine failures in a row stay below the point where an error is shown.
    EXPECT_TRUE(view.Results.empty() || view.Results == std::vector<std::string>{""});
    failAndRecover(10);
    // Ten failures show the red label; the good read after them puts back the empty label and
    // result 0.
    EXPECT_NE(std::find(view.Results.begin(), view.Results.end(), "Error reading live data. (red)"),
              view.Results.end());
    EXPECT_EQ(view.Results.back(), "");
    EXPECT_EQ(Comm().Result(), 0);
}

// The controller answers discovery only when the test lets it, so a pause meets a pass
// under way.
struct GatedController : FakeController {
    std::mutex GateMutex;
    std::condition_variable Gate;
    bool Open = false;
    std::atomic<bool> AtGate{false};
    TMainThreadInvoker* Invoker = nullptr;
    // Blocks each description until the test opens Gate, for at most 3 s so a failing test cannot
    // hang; AtGate and Wake tell the main thread the exchange's thread is inside the call.
    TConfigOutcome DiscoverProperty(TSbcConfigPropertyInfo& r) override {
        AtGate = true;
        Invoker->Wake();
        {
            std::unique_lock lock(GateMutex);
            Gate.wait_for(lock, 3s, [&] { return Open; });
        }
        return FakeController::DiscoverProperty(r);
    }
};

TEST(ConfigCommunicator, APauseEndsADiscoveryUnderWay) {
    GatedController controller;
    controller.Root.Name = "Root";
    controller.Root.Property(Info("A", RW, 0), 1).Property(Info("B", RW, 0), 2);
    TConfigTree tree;
    TQueueInvoker invoker;
    RecordingView view;
    controller.Invoker = &invoker;
    TConfigExchange exchange(tree, controller, invoker, view);
    exchange.Discover();
    ASSERT_TRUE(
        invoker.WaitServing([&] { return controller.AtGate.load(); }, TMainThreadInvoker::Clock::now() + 5s));
    // Opens the gate only once a pause is requested or already taken, or after 5 s, so the pause
    // meets the description while it is unanswered.
    std::thread opener([&] {
        // The description is answered only once the pause has been asked.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!exchange.Communicator().PauseRequested() && !exchange.Communicator().IsSuspended() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        std::lock_guard lock(controller.GateMutex);
        controller.Open = true;
        controller.Gate.notify_all();
    });
    exchange.Communicator().Pause();
    opener.join();
    EXPECT_TRUE(exchange.Communicator().IsSuspended());
    EXPECT_EQ(exchange.Communicator().Result(), TConfigCommunicator::crDiscoverPaused);
    // The pause ended the pass before both descriptions were stored, and the label reads as a
    // failed discovery.
    EXPECT_LT(tree.Root().Properties.Count(), 2);
    EXPECT_EQ(exchange.ResultLabel(), "DISCOVER MIB FAILED");
}

TEST(ConfigCommunicator, APauseDuringTheLastDescriptionIsNoSuccess) {
    GatedController controller;
    controller.Root.Name = "Root";
    controller.Root.Property(Info("A", RW, 0), 1);
    // The gated first attempt, once opened, is dropped; the pause comes while the only description
    // is unanswered, so the result is paused, not success, and no property is added.
    controller.DropProperties = 1;  // the first attempt goes unanswered, then the pause comes
    TConfigTree tree;
    TQueueInvoker invoker;
    RecordingView view;
    controller.Invoker = &invoker;
    TConfigExchange exchange(tree, controller, invoker, view);
    exchange.Discover();
    ASSERT_TRUE(
        invoker.WaitServing([&] { return controller.AtGate.load(); }, TMainThreadInvoker::Clock::now() + 5s));
    std::thread opener([&] {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!exchange.Communicator().PauseRequested() && !exchange.Communicator().IsSuspended() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        std::lock_guard lock(controller.GateMutex);
        controller.Open = true;
        controller.Gate.notify_all();
    });
    exchange.Communicator().Pause();
    opener.join();
    EXPECT_TRUE(exchange.Communicator().IsSuspended());
    EXPECT_EQ(exchange.Communicator().Result(), TConfigCommunicator::crDiscoverPaused);
    EXPECT_EQ(tree.Root().Properties.Count(), 0);
}

TEST(ConfigCommunicator, NoPassStartsWhileAnotherRuns) {
    GatedController controller;
    controller.Root.Name = "Root";
    controller.Root.Property(Info("A", RW, 0), 1);
    TConfigTree tree;
    TQueueInvoker invoker;
    RecordingView view;
    controller.Invoker = &invoker;
    TConfigExchange exchange(tree, controller, invoker, view);
    exchange.Discover();
    ASSERT_TRUE(
        invoker.WaitServing([&] { return controller.AtGate.load(); }, TMainThreadInvoker::Clock::now() + 5s));
    // The discovery is under way: reads and writes are refused, it goes on.
    EXPECT_FALSE(exchange.Apply({}));
    EXPECT_FALSE(exchange.WriteAndRediscover({}));
    EXPECT_FALSE(exchange.ReadAll());
    EXPECT_FALSE(exchange.Communicator().PauseRequested());
    {
        std::lock_guard lock(controller.GateMutex);
        controller.Open = true;
        controller.Gate.notify_all();
    }
    ASSERT_TRUE(
        invoker.WaitServing([&] { return exchange.IsSettled(); }, TMainThreadInvoker::Clock::now() + 5s));
    EXPECT_EQ(tree.Root().Properties.Count(), 1);
    // Once the exchange has settled, a read pass is accepted again.
    EXPECT_TRUE(exchange.ReadAll());
}

}  // namespace
}  // namespace ryvorn
