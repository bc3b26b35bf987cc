// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "config/config_communicator.h"

namespace ryvorn {

// What the configuration page (or the command line) shows of the exchange. Every call
// comes on the main thread; the defaults do nothing.
class TConfigViewHooks {
  public:
    virtual ~TConfigViewHooks() = default;
    // The editors, lists and tree items go; the tree is about to be cleared.
    virtual void ClearView() {}
    // The tree was discovered: build its items.
    virtual void BuildView() {}
    // The name path of the node shown before a discovery; empty for none.
    virtual std::string SelectedNodePath() const { return {}; }
    // Selects the node of that name path again, or the first item when it is gone.
    virtual void SelectNode(const std::string& /*namePath*/) {}
    virtual void ShowDiscoveryPanel(const std::string& /*text*/) {}
    virtual void HideDiscoveryPanel() {}
    // The result label's text and whether the tree's background is red.
    virtual void ShowResult(const std::string& /*label*/, bool /*red*/) {}
    virtual void ShowWriteError(const std::string& /*text*/) {}
    // Asks the user; true goes on.
    virtual bool Confirm(const std::string& /*question*/) { return true; }
    virtual void NodeDiscovered(TConfigNode& /*node*/) {}
    // The exchange ended a sequence of passes: it polls (Live) or rests (Idle).
    virtual void Settled() {}
};

// What follows a write of the given properties: a rediscovery when any of them asks for
// one (whatever else they ask), else a re-read of the node that holds every node to be
// re-read (the root for a re-read of everything), else nothing (live polling).
struct TApplyFollowUp {
    bool Rediscover = false;
    TConfigNode* RereadNode = nullptr;
};
TApplyFollowUp ApplyFollowUp(const std::vector<TConfigNodeProperty*>& written, TConfigNode& root);

// The sequencing of the configuration exchange on the main thread: discovery, then one
// read of everything, then live polling; a write, then the re-read or rediscovery its
// properties ask for. The page and the command line drive it alike.
class TConfigExchange {
  public:
    static inline const std::string DiscoverQuestion =
        "The discover will overwrite the imported configuration, continue?";

    TConfigExchange(TConfigTree& tree, TConfigOperations& operations, TMainThreadInvoker& invoker,
                    TConfigViewHooks& view);
    ~TConfigExchange();

    TConfigCommunicator& Communicator() { return Communicator_; }
    TConfigTree& Tree() { return Tree_; }

    // The longest a single exchange of the thread may take (three attempts of the slowest
    // link, each sent twice): the tree is changed only once the thread has parked, and a
    // thread that does not park within this time leaves the tree alone.
    static constexpr std::chrono::seconds ParkLimit{30};

    // The page became the active one: nothing while a pass runs; after a question when
    // the tree came from a file; then the Discover action.
    void DoDiscover();
    // Pause, clear the view and the tree, discover. False (nothing changed) when the
    // thread did not park.
    bool Discover();
    // A tree from a description file: once the thread has parked (false, nothing changed,
    // when it did not), the view and the tree are cleared and load fills the tree; the
    // tree then counts as one from a file. What load throws is thrown on, the tree empty.
    bool ReplaceTree(const std::function<void(TConfigTree&)>& load);
    // The page is left or the link goes: pause and Idle.
    void StopCommunication();
    // The tree came from a description file (a discovery asks first).
    bool FromXml = false;

    // Writes the properties (in property order) whose new values the editors stored,
    // then re-reads or rediscovers as their attribute bits ask. Apply, WriteAndRediscover
    // and Read refuse (false) while a pass runs.
    bool Apply(const std::vector<TConfigNodeProperty*>& changed);
    // Writes the properties, then discovers the whole tree again (a CSV import's update).
    bool WriteAndRediscover(const std::vector<TConfigNodeProperty*>& properties);
    // Reads every property once (or only those given), then polls the live ones.
    bool ReadAll();
    bool Read(const std::vector<TConfigNodeProperty*>& properties);

    // True once the last sequence ended (Live or Idle with no pass to follow).
    bool IsSettled() const { return Settled_; }
    // The result label as the status display shows it.
    const std::string& ResultLabel() const { return ResultLabel_; }
    // The property whose read failed last in the last pass that read every property
    // given (discovery, Read, a re-read after a write); nullptr when all were read.
    const TConfigNodeProperty* ReadPassFailure() const { return ReadPassFailure_; }
    // The text of the last write failure ("Write failed on property [...]...").
    const std::string& WriteError() const { return WriteError_; }

    // Pauses the thread and waits until it has parked, at most ParkLimit; false when it did
    // not park (the tree must then be left alone). Resume goes on.
    bool Park();
    // Increased whenever the tree is cleared: property pointers taken before are gone.
    uint64_t TreeGeneration() const { return TreeGeneration_; }

  private:
    // Park for a pass over properties the caller holds: false while a pass runs, or when
    // the tree was cleared while parking.
    bool ParkForPass();
    void PassStart();
    void PassDone();
    void ShowStatus();
    void Settle();
    void ClearTree();

    TConfigTree& Tree_;
    TConfigViewHooks& View_;
    TMainThreadInvoker& Invoker_;
    bool Rediscover_ = false;
    TConfigNode* RereadNode_ = nullptr;
    bool PanelVisible_ = false;
    bool Settled_ = true;
    uint64_t TreeGeneration_ = 0;
    const TConfigNodeProperty* ReadPassFailure_ = nullptr;
    std::string PreviousNode_;
    std::string ResultLabel_;
    std::string WriteError_;
    // Last: its thread ends before the state its handlers use goes.
    TConfigCommunicator Communicator_;
};

}  // namespace ryvorn
