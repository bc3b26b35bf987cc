// SPDX-License-Identifier: MIT
#include "config/config_exchange.h"

#include "device/main_thread_invoker.h"

namespace ryvorn {

namespace {
using TState = TConfigCommunicator::TState;

// The number of parent steps up to the root, so the root has depth 0; the node must not be null.
int Depth(const TConfigNode* node) {
    int depth = 0;
    for (; node->Parent(); node = node->Parent()) ++depth;
    return depth;
}

// The deepest node both are in (a node is in itself).
TConfigNode* CommonAncestor(TConfigNode* a, TConfigNode* b) {
    // The deeper node is raised to the other's depth, and then both climb together until they
    // meet. For example, with a at X/Y/Z (depth 3) and b at X (depth 1), a climbs twice, meets b,
    // and X is returned.
    int depthA = Depth(a), depthB = Depth(b);
    for (; depthA > depthB; --depthA) a = a->Parent();
    for (; depthB > depthA; --depthB) b = b->Parent();
    while (a != b) {
        a = a->Parent();
        b = b->Parent();
    }
    return a;
}
}  // namespace

TApplyFollowUp ApplyFollowUp(const std::vector<TConfigNodeProperty*>& written, TConfigNode& root) {
    TApplyFollowUp followUp;
    for (TConfigNodeProperty* property : written) {
        // Tested on its own: a rediscovery is never given up for a re-read, as the
        // controller's tree may have changed its shape.
        if (property->Has(cfgattr::Rediscover)) followUp.Rediscover = true;
        TConfigNode* reread = nullptr;
        // RereadAll takes precedence over RereadNode on the same property.
        if (property->Has(cfgattr::RereadAll)) {
            reread = &root;
        } else if (property->Has(cfgattr::RereadNode)) {
            reread = property->Node();
        }
        // Several nodes to re-read: their common ancestor covers them all.
        if (reread)
            followUp.RereadNode = followUp.RereadNode ? CommonAncestor(followUp.RereadNode, reread) : reread;
    }
    return followUp;
}

TConfigExchange::TConfigExchange(TConfigTree& tree, TConfigOperations& operations,
                                 TMainThreadInvoker& invoker, TConfigViewHooks& view)
    : Tree_(tree), View_(view), Invoker_(invoker), Communicator_(tree, operations, invoker) {
    // Each communicator callback is bound to this object. PanelVisible_ lets the discovery
    // messages through only from a discovery's PassStart until the discovery fails or the read-all
    // pass that follows it ends.
    Communicator_.OnPassStart = [this] { PassStart(); };
    Communicator_.OnPassDone = [this] { PassDone(); };
    Communicator_.OnStatusChanged = [this] { ShowStatus(); };
    Communicator_.OnNodeDiscovered = [this](TConfigNode& node) {
        if (PanelVisible_) View_.ShowDiscoveryPanel("discovered node: " + node.IndexPathText());
        View_.NodeDiscovered(node);
    };
    Communicator_.OnPropertyRead = [this](TConfigNodeProperty& property) {
        if (PanelVisible_) View_.ShowDiscoveryPanel("Reading property value: " + property.IndexPathText());
    };
}

TConfigExchange::~TConfigExchange() = default;

void TConfigExchange::ClearTree() {
    // The view goes first so that no item still refers to the tree, and the generation count then
    // marks every property pointer taken before as stale.
    View_.ClearView();
    // The lists point into the tree: they go with it.
    Communicator_.ClearLists();
    Tree_.Clear();
    ++TreeGeneration_;
    // The failure records point at properties of the tree that has just been cleared.
    Communicator_.ClearFailedRead();
    ReadPassFailure_ = nullptr;
}

void TConfigExchange::DoDiscover() {
    if (Communicator_.IsBusy()) return;
    if (FromXml && !View_.Confirm(DiscoverQuestion)) return;
    Discover();
}

bool TConfigExchange::Park() {
    // Pause only asks the thread to stop. The main thread's hand-overs are served while waiting,
    // and the suspension is checked again afterwards, so a thread that missed ParkLimit gives
    // false.
    Communicator_.Pause();
    // A pause that took longer than its watchdog: the thread is still inside an exchange
    // that refers to the tree, so the tree must wait for it.
    if (!Communicator_.IsSuspended())
        Invoker_.WaitServing([this] { return Communicator_.IsSuspended(); },
                             TMainThreadInvoker::Clock::now() + ParkLimit);
    return Communicator_.IsSuspended();
}

bool TConfigExchange::ParkForPass() {
    // A pass under way is not cut short, and while parking the hand-overs of the thread are
    // served: a pass may end there and clear the tree the caller's properties belong to.
    if (Communicator_.IsBusy()) return false;
    // For example, with the generation at 5 before parking, a pass that ends during the wait and
    // rediscovers calls ClearTree, making it 6, so false is returned even though the thread
    // parked.
    const uint64_t generation = TreeGeneration_;
    return Park() && generation == TreeGeneration_;
}

bool TConfigExchange::Discover() {
    if (!Park()) return false;
    // The selected path must be taken before ClearTree empties the view.
    PreviousNode_ = View_.SelectedNodePath();
    ClearTree();
    FromXml = false;
    Settled_ = false;
    Communicator_.StartDiscover();
    Communicator_.Resume();
    return true;
}

bool TConfigExchange::ReplaceTree(const std::function<void(TConfigTree&)>& load) {
    if (!Park()) return false;
    // The communicator is stopped while parked, so no pass follows the load and the exchange
    // counts as settled. If load throws, FromXml stays false and the tree stays empty.
    Communicator_.Stop();
    Settled_ = true;
    ClearTree();
    FromXml = false;
    load(Tree_);
    FromXml = true;
    return true;
}

void TConfigExchange::StopCommunication() {
    Communicator_.Pause();
    Communicator_.Stop();
    Settled_ = true;
}

bool TConfigExchange::ReadAll() {
    std::vector<TConfigNodeProperty*> all;
    // Every property of the tree, in iteration order.
    for (TIterator it = Tree_.AllProperties(); !it.Empty();) all.push_back(it.Next());
    return Read(all);
}

bool TConfigExchange::Read(const std::vector<TConfigNodeProperty*>& properties) {
    if (!ParkForPass()) return false;
    Communicator_.WorkList.Clear();
    for (TConfigNodeProperty* property : properties) Communicator_.WorkList.Add(property);
    // Old failure records are cleared so that ReadPassFailure reflects only this pass.
    Communicator_.ClearFailedRead();
    ReadPassFailure_ = nullptr;
    Communicator_.BuildLiveList();
    Settled_ = false;
    Communicator_.StartReadAll();
    Communicator_.Resume();
    return true;
}

bool TConfigExchange::Apply(const std::vector<TConfigNodeProperty*>& changed) {
    if (!ParkForPass()) return false;
    // The follow-up is worked out before any write starts. A rediscovery replaces the whole tree,
    // so a node to re-read is dropped.
    const TApplyFollowUp followUp = ApplyFollowUp(changed, Tree_.Root());
    Rediscover_ = followUp.Rediscover;
    RereadNode_ = followUp.Rediscover ? nullptr : followUp.RereadNode;
    Communicator_.WorkList.Clear();
    // Inserted at the front from the last one back, so the writes go in property order.
    for (auto it = changed.rbegin(); it != changed.rend(); ++it) Communicator_.WorkList.InsertFirst(*it);
    Communicator_.BuildLiveList();
    Settled_ = false;
    Communicator_.StartWrite();
    Communicator_.Resume();
    return true;
}

bool TConfigExchange::WriteAndRediscover(const std::vector<TConfigNodeProperty*>& properties) {
    if (!ParkForPass()) return false;
    Communicator_.WorkList.Clear();
    for (TConfigNodeProperty* property : properties) Communicator_.WorkList.Add(property);
    // With an empty list, no write pass starts, no rediscovery is queued and the exchange counts
    // as settled at once.
    Rediscover_ = !properties.empty();
    RereadNode_ = nullptr;
    Communicator_.BuildLiveList();
    Settled_ = properties.empty();
    if (!properties.empty()) Communicator_.StartWrite();
    Communicator_.Resume();
    return true;
}

void TConfigExchange::PassStart() {
    // Only a discovery pass shows the panel.
    if (Communicator_.State() != TState::Discover) return;
    PanelVisible_ = true;
    View_.ShowDiscoveryPanel("Start discovering device.");
}

void TConfigExchange::PassDone() {
    TConfigCommunicator& c = Communicator_;
    switch (c.State()) {
        case TState::Discover:
            // A failed discovery stops the communicator and settles without a read of everything.
            if (c.Result() != TConfigCommunicator::crOk) {
                PanelVisible_ = false;
                View_.HideDiscoveryPanel();
                ResultLabel_ = "DISCOVER MIB FAILED";
                View_.ShowResult(ResultLabel_, false);
                c.Stop();
                Settle();
                return;
            }
            // A successful discovery builds the view, queues every discovered property for one
            // read, and then selects the node that was shown before.
            View_.BuildView();
            c.BuildLiveList();
            c.WorkList.Clear();
            for (TIterator all = Tree_.AllProperties(); !all.Empty();) c.WorkList.Add(all.Next());
            c.ClearFailedRead();
            c.StartReadAll();
            View_.SelectNode(PreviousNode_);
            break;
        case TState::Write:
            if (c.Result() != TConfigCommunicator::crOk) {
                // A failed write goes straight to live polling. The failed property's full name
                // and the communicator's message form the error text.
                const TConfigNodeProperty* failed = c.FailedProperty();
                WriteError_ = "Write failed on property [" + (failed ? failed->FullName() : std::string()) +
                              "].\rMessage [ " + c.FailedMessage() + " ]";
                View_.ShowWriteError(WriteError_);
                c.WorkList.Clear();
                c.StartLive();
                Settle();
            } else if (Rediscover_) {
                // The flag is cleared before the tree is rebuilt. The discovery's own PassDone
                // then queues the read of everything.
                Rediscover_ = false;
                PreviousNode_ = View_.SelectedNodePath();
                ClearTree();
                c.StartDiscover();
            } else if (RereadNode_) {
                // Only the properties under RereadNode_ are queued. The node is forgotten before
                // the read starts so that a later write does not repeat the re-read.
                c.WorkList.Clear();
                for (TIterator all = RereadNode_->AllProperties(true); !all.Empty();)
                    c.WorkList.Add(all.Next());
                RereadNode_ = nullptr;
                c.ClearFailedRead();
                c.StartReadAll();
            } else {
                c.WorkList.Clear();
                c.StartLive();
                Settle();
            }
            break;
        case TState::ReadAll:
            // Kept apart from the live polling that follows, whose reads may fail too.
            ReadPassFailure_ = c.FailedRead();
            PanelVisible_ = false;
            View_.HideDiscoveryPanel();
            c.WorkList.Clear();
            // With nothing to poll live, the communicator stops; otherwise it polls. Either way
            // the sequence has ended.
            if (c.LiveList.Empty()) {
                c.Stop();
            } else {
                c.StartLive();
            }
            Settle();
            break;
        default: break;
    }
    // The status label is refreshed after every finished pass, whichever state it was in.
    ShowStatus();
}

void TConfigExchange::Settle() {
    Settled_ = true;
    View_.Settled();
}

void TConfigExchange::ShowStatus() {
    // Any other result leaves the label and the view as they were.
    switch (Communicator_.Result()) {
        case TConfigCommunicator::crOk:
            ResultLabel_.clear();
            View_.ShowResult(ResultLabel_, false);
            break;
        case TConfigCommunicator::crDiscoverFailed:
            ResultLabel_ = "MIB discover failed";
            View_.ShowResult(ResultLabel_, false);
            break;
        case TConfigCommunicator::crLiveReadFailing:
            ResultLabel_ = "Error reading live data.";
            View_.ShowResult(ResultLabel_, true);
            break;
        default: break;
    }
}

}  // namespace ryvorn
