// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/sim_faults.h"
#include "sim/sim_identity.h"
#include "sim/sim_interface.h"
#include "sim/sim_module_base.h"
#include "sim/sim_transfer_faults.h"

namespace ryvorn::sim {

class SimClock;
class SimConfig;
class SimDisplay;
class SimDisplayImages;
class SimEncryption;
class SimEthernet;
class SimExtRegisters;
class SimFlashLoader;
class SimIndicators;
class SimInterpreter;
class SimIo;
class SimLabel;
class SimLink;
class SimPrinter;
class SimProgram;
class SimRecipe;
class SimResults;
class SimScope;
class SimSystemInterface;
class SimUserInterface;
class SimWeigher;

// The simulated controller: its state per interface and the dispatch of requests.
// Front ends (pty, UDP, in-process) and the control commands share it under Mutex().
//
// One simulator may stand for several controllers (units): the k-th serial address and
// the k-th UDP endpoint reach unit k. Each unit has its own identity, boot loader and
// flash, so that one firmware run can update some controllers and fail others; the other
// interfaces are shared by all units. Unit 0 is the controller of a simulator with one
// address and one endpoint.
class SimController {
  public:
    explicit SimController(SimIdentity identity = {});
    ~SimController();

    // The reply to one request payload, or nullopt when the controller stays silent.
    std::optional<Bytes> Handle(std::span<const uint8_t> request, size_t unit = 0);
    // The reply payload that goes on the line once the faults of this reply are applied
    // (silence, "not ready", oversize, length), for every front end alike.
    std::optional<Bytes> Reply(std::span<const uint8_t> request, const ReplyFaults& faults, size_t unit = 0);

    // Makes count units (at least 1), the new ones with unit 0's identity; before the front
    // ends start.
    void SetUnitCount(size_t count);
    size_t UnitCount() const { return Units_.size(); }
    // A name by which control commands address a unit ("3", "127.0.0.3"); before the front
    // ends start.
    void NameUnit(size_t unit, const std::string& name);
    // The unit a name (as given to NameUnit, or "#K") stands for.
    std::optional<size_t> FindUnit(const std::string& name) const;
    SimIdentity& Identity(size_t unit);  // under Mutex()
    SimFlashLoader& FlashLoader(size_t unit);
    // A control command of one of the interfaces ("ethernet off"); nullopt when none
    // knows it.
    std::optional<std::string> Command(const Words& words);

    std::mutex& Mutex() { return Mutex_; }
    SimIdentity& Identity() { return Identity(0); }  // under Mutex(), as the interfaces below
    SimEthernet& Ethernet() { return *Ethernet_; }
    SimEncryption& Encryption() { return *Encryption_; }
    SimFlashLoader& FlashLoader() { return *FlashLoader_; }
    SimSystemInterface& SystemInterface() { return *SystemInterface_; }
    SimUserInterface& UserInterface() { return *UserInterface_; }
    SimIo& Io() { return *Io_; }
    SimIndicators& Indicators() { return *Indicators_; }
    SimExtRegisters& ExtRegisters() { return *ExtRegisters_; }
    SimResults& Results() { return *Results_; }
    SimClock& Clock() { return *Clock_; }
    SimWeigher& Weigher() { return *Weigher_; }
    SimInterpreter& Interpreter() { return *Interpreter_; }
    SimProgram& Program() { return *Program_; }
    SimRecipe& Recipe() { return *Recipe_; }
    SimLabel& Label() { return *Label_; }
    SimLink& Link() { return *Link_; }
    SimPrinter& Printer() { return *Printer_; }
    SimConfig& Config() { return *Config_; }
    SimDisplay& Display() { return *Display_; }
    SimDisplayImages& DisplayImages() { return *DisplayImages_; }
    SimScope& Scope() { return *Scope_; }
    SimTransferFaults& TransferFaults() { return TransferFaults_; }
    uint64_t RequestsHandled() const { return Requests_; }
    // The requests each interface answered, "identification=5 flash=0 ... unknown=0".
    std::string RequestCounts();

  private:
    template <class Interface>
    Interface* Add(std::string name, std::unique_ptr<Interface> added) {
        Interface* kept = added.get();
        Interfaces_.push_back({std::move(name), std::move(added), 0});
        return kept;
    }

    struct Entry {
        std::string Name;
        std::unique_ptr<SimInterface> Interface;
        uint64_t Requests = 0;  // under Mutex_
    };

    // The state of one controller of its own.
    struct Unit;

    std::mutex Mutex_;
    std::vector<std::unique_ptr<Unit>> Units_;
    std::vector<std::pair<std::string, size_t>> UnitNames_;
    SimInterface* Identification_ = nullptr;  // unit 0's, in Interfaces_ for the counts
    SimTransferFaults TransferFaults_;        // before the interfaces that share it
    std::vector<Entry> Interfaces_;
    uint64_t UnknownRequests_ = 0;
    SimEthernet* Ethernet_ = nullptr;
    SimEncryption* Encryption_ = nullptr;
    SimFlashLoader* FlashLoader_ = nullptr;
    SimSystemInterface* SystemInterface_ = nullptr;
    SimUserInterface* UserInterface_ = nullptr;
    SimIo* Io_ = nullptr;
    SimIndicators* Indicators_ = nullptr;
    SimExtRegisters* ExtRegisters_ = nullptr;
    SimResults* Results_ = nullptr;
    SimClock* Clock_ = nullptr;
    SimWeigher* Weigher_ = nullptr;
    SimInterpreter* Interpreter_ = nullptr;
    SimProgram* Program_ = nullptr;
    SimRecipe* Recipe_ = nullptr;
    SimLabel* Label_ = nullptr;
    SimLink* Link_ = nullptr;
    SimPrinter* Printer_ = nullptr;
    SimConfig* Config_ = nullptr;
    SimDisplay* Display_ = nullptr;
    SimDisplayImages* DisplayImages_ = nullptr;
    SimScope* Scope_ = nullptr;
    std::atomic<uint64_t> Requests_{0};
};

}  // namespace ryvorn::sim
