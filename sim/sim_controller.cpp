// SPDX-License-Identifier: MIT
#include "sim/sim_controller.h"

#include "sim/sim_clock.h"
#include "sim/sim_config.h"
#include "sim/sim_display.h"
#include "sim/sim_display_images.h"
#include "sim/sim_encryption.h"
#include "sim/sim_ethernet.h"
#include "sim/sim_ext_registers.h"
#include "sim/sim_flash_loader.h"
#include "sim/sim_indicators.h"
#include "sim/sim_interpreter.h"
#include "sim/sim_io.h"
#include "sim/sim_label.h"
#include "sim/sim_link.h"
#include "sim/sim_printer.h"
#include "sim/sim_program.h"
#include "sim/sim_recipe.h"
#include "sim/sim_results.h"
#include "sim/sim_scope.h"
#include "sim/sim_system_interface.h"
#include "sim/sim_user_interface.h"
#include "sim/sim_weigher.h"

namespace ryvorn::sim {

// Identification is built from this struct's own Identity member, which is declared first and so
// is initialized first; each unit therefore answers identification from its own copy.
struct SimController::Unit {
    explicit Unit(const SimIdentity& identity) : Identity(identity), Identification(Identity) {}
    SimIdentity Identity;
    SimIdentification Identification;
    // Unit 0's is the one in the interface list.
    std::unique_ptr<SimFlashLoader> OwnFlash;
    // For unit 0 this points at the loader in the interface list; for every other unit it points
    // at OwnFlash.
    SimFlashLoader* Flash = nullptr;
};

// Add order is dispatch order: Handle gives a request to the first interface whose Accepts is
// true, and Command asks the modules in the same order.
SimController::SimController(SimIdentity identity) {
    Units_.push_back(std::make_unique<Unit>(identity));
    Identification_ = Add("identification", std::make_unique<SimIdentification>(Units_.front()->Identity));
    FlashLoader_ = Add("flash", std::make_unique<SimFlashLoader>(&Units_.front()->Identity));
    Units_.front()->Flash = FlashLoader_;
    Ethernet_ = Add("ethernet", std::make_unique<SimEthernet>());
    Encryption_ = Add("encryption", std::make_unique<SimEncryption>());
    SystemInterface_ = Add("system", std::make_unique<SimSystemInterface>());
    UserInterface_ = Add("ui", std::make_unique<SimUserInterface>());
    Io_ = Add("io", std::make_unique<SimIo>());
    Indicators_ = Add("indicators", std::make_unique<SimIndicators>());
    ExtRegisters_ = Add("registers", std::make_unique<SimExtRegisters>());
    Results_ = Add("results", std::make_unique<SimResults>());
    Clock_ = Add("clock", std::make_unique<SimClock>());
    Weigher_ = Add("weigher", std::make_unique<SimWeigher>());
    Interpreter_ = Add("interpreter", std::make_unique<SimInterpreter>());
    // Program, Recipe, Label, Link and Printer share TransferFaults_, which the header declares
    // before Interfaces_ so it exists by now; Encryption_ and Interpreter_ must already be added,
    // or these dereferences would hit null.
    Program_ = Add("program", std::make_unique<SimProgram>(TransferFaults_, *Encryption_, *Interpreter_));
    Recipe_ = Add("recipe", std::make_unique<SimRecipe>(TransferFaults_, *Encryption_));
    Label_ = Add("label", std::make_unique<SimLabel>(TransferFaults_));
    Link_ = Add("link", std::make_unique<SimLink>(TransferFaults_));
    Printer_ = Add("printer", std::make_unique<SimPrinter>(TransferFaults_));
    Config_ = Add("config", std::make_unique<SimConfig>());
    Display_ = Add("display", std::make_unique<SimDisplay>());
    // The images module is tied to unit 0's loader, so image 1 reads unit 0's flash whatever unit
    // the request came from.
    DisplayImages_ = Add("images", std::make_unique<SimDisplayImages>(*FlashLoader_));
    Scope_ = Add("scope", std::make_unique<SimScope>(*ExtRegisters_, *Indicators_, *Io_));
    // Programs and recipes stored under one passphrase are lost when it changes.
    Encryption_->OnPassphraseSet = [this] {
        Program_->Programs.ClearAll();
        Recipe_->Recipes.ClearAll();
    };
    // Added last, so it only gets requests that no earlier interface accepts.
    Add("echo", std::make_unique<SimEcho>());
}

SimController::~SimController() = default;

// at() throws std::out_of_range for a unit that does not exist.
SimIdentity& SimController::Identity(size_t unit) { return Units_.at(unit)->Identity; }
SimFlashLoader& SimController::FlashLoader(size_t unit) { return *Units_.at(unit)->Flash; }

// Never shrinks: a count of 0 or 1 keeps the single unit. Units are held by unique_ptr, so the
// &unit->Identity given to each new loader stays valid when the vector grows. New units copy unit
// 0's identity as it is now.
void SimController::SetUnitCount(size_t count) {
    std::lock_guard lock(Mutex_);
    while (Units_.size() < count) {
        auto unit = std::make_unique<Unit>(Units_.front()->Identity);
        unit->OwnFlash = std::make_unique<SimFlashLoader>(&unit->Identity);
        unit->Flash = unit->OwnFlash.get();
        Units_.push_back(std::move(unit));
    }
}

// Duplicate names are kept; FindUnit returns the first one added. The unit number is not checked
// against UnitCount.
void SimController::NameUnit(size_t unit, const std::string& name) {
    std::lock_guard lock(Mutex_);
    UnitNames_.emplace_back(name, unit);
}

// Takes no lock: Command calls it with Mutex_ held, and std::mutex is not recursive.
std::optional<size_t> SimController::FindUnit(const std::string& name) const {
    for (const auto& [text, unit] : UnitNames_)
        if (text == name) return unit;
    // Names given to NameUnit are tried first. For example, with 3 units "#2" gives 2, while "#3",
    // "#" and "#x" give nullopt.
    if (name.size() > 1 && name[0] == '#') {
        int64_t k = 0;
        if (ParseNumber(name.substr(1), k) && k >= 0 && static_cast<uint64_t>(k) < Units_.size())
            return static_cast<size_t>(k);
    }
    return std::nullopt;
}

// Requests_ is atomic, so it is counted before the lock. A unit past the end goes to the last
// unit: unit 5 with 3 units is answered by unit 2.
std::optional<Bytes> SimController::Handle(std::span<const uint8_t> request, size_t unit) {
    ++Requests_;
    std::lock_guard lock(Mutex_);
    Unit& u = *Units_.at(std::min(unit, Units_.size() - 1));
    // A controller running its boot loader answers the flash loader requests and nothing else.
    const bool bootLoader = u.Flash->State == SimFlashLoader::Mode::BootLoader;
    // In boot loader mode, if the first interface that accepts a request is not the flash loader,
    // the loop stops and the request counts as unknown.
    for (size_t i = 0; i < Interfaces_.size(); ++i) {
        if (!Interfaces_[i].Interface->Accepts(request)) continue;
        SimInterface* target = Interfaces_[i].Interface.get();
        // Identity and flash are the unit's own.
        if (target == FlashLoader_)
            target = u.Flash;
        else if (bootLoader)
            break;
        else if (target == Identification_)
            target = &u.Identification;
        // The count goes to the list entry even when the unit's own flash loader or identification
        // answers.
        ++Interfaces_[i].Requests;
        return target->Handle(request);
    }
    ++UnknownRequests_;
    return std::nullopt;
}

std::string SimController::RequestCounts() {
    std::lock_guard lock(Mutex_);
    std::string counts;
    for (const auto& i : Interfaces_)
        counts += (counts.empty() ? "" : " ") + i.Name + "=" + std::to_string(i.Requests);
    return counts + " unknown=" + std::to_string(UnknownRequests_);
}

std::optional<Bytes> SimController::Reply(std::span<const uint8_t> request, const ReplyFaults& faults,
                                          size_t unit) {
    // Faults are tried in this order. Not ready is a single 0x00 byte, and oversize sends filler;
    // neither calls Handle, so no module state changes and Requests_ stays as it was. Length
    // faults touch only real replies.
    if (faults.Silence) return std::nullopt;
    if (faults.NotReady) return Bytes{0x00};
    if (faults.Oversize) return FillerPayload(static_cast<size_t>(*faults.Oversize));
    auto reply = Handle(request, unit);
    if (!reply) return std::nullopt;
    return ApplyLength(std::move(*reply), faults);
}

// Mutex_ is held for the whole command, so no module Command may lock Mutex() again.
std::optional<std::string> SimController::Command(const Words& words) {
    std::lock_guard lock(Mutex_);
    // "boot @UNIT ...": the boot loader of one unit (without a unit, unit 0's).
    if (words.size() >= 2 && words[0] == "boot" && words[1].size() > 1 && words[1][0] == '@') {
        const auto unit = FindUnit(words[1].substr(1));
        if (!unit) return "error: no controller " + words[1].substr(1);
        Words rest = words;
        rest.erase(rest.begin() + 1);
        return Units_[*unit]->Flash->Command(rest);
    }
    // Transfer faults are asked first, then each module in Add order; the first answer wins.
    // Interfaces that are not a SimModule are skipped.
    if (auto answer = TransferFaults_.Command(words)) return answer;
    for (auto& i : Interfaces_) {
        auto* module = dynamic_cast<SimModule*>(i.Interface.get());
        if (!module) continue;
        if (auto answer = module->Command(words)) return answer;
    }
    return std::nullopt;
}

}  // namespace ryvorn::sim
