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

SimController::SimController(SimIdentity identity) : Identity_(identity) {
    Add("identification", std::make_unique<SimIdentification>(Identity_));
    FlashLoader_ = Add("flash", std::make_unique<SimFlashLoader>());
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
    Program_ = Add("program", std::make_unique<SimProgram>(TransferFaults_, *Encryption_, *Interpreter_));
    Recipe_ = Add("recipe", std::make_unique<SimRecipe>(TransferFaults_, *Encryption_));
    Label_ = Add("label", std::make_unique<SimLabel>(TransferFaults_));
    Link_ = Add("link", std::make_unique<SimLink>(TransferFaults_));
    Printer_ = Add("printer", std::make_unique<SimPrinter>(TransferFaults_));
    Config_ = Add("config", std::make_unique<SimConfig>());
    Display_ = Add("display", std::make_unique<SimDisplay>());
    DisplayImages_ = Add("images", std::make_unique<SimDisplayImages>());
    Scope_ = Add("scope", std::make_unique<SimScope>(*ExtRegisters_, *Indicators_, *Io_));
    // Programs and recipes stored under one passphrase are lost when it changes.
    Encryption_->OnPassphraseSet = [this] {
        Program_->Programs.ClearAll();
        Recipe_->Recipes.ClearAll();
    };
    Add("echo", std::make_unique<SimEcho>());
}

std::optional<Bytes> SimController::Handle(std::span<const uint8_t> request) {
    ++Requests_;
    std::lock_guard lock(Mutex_);
    // A controller running its boot loader answers the flash loader requests and nothing else.
    const bool bootLoader = FlashLoader_ && FlashLoader_->State == SimFlashLoader::Mode::BootLoader;
    for (size_t i = 0; i < Interfaces_.size(); ++i) {
        if (!Interfaces_[i].Interface->Accepts(request)) continue;
        if (bootLoader && Interfaces_[i].Interface.get() != FlashLoader_) break;
        ++Interfaces_[i].Requests;
        return Interfaces_[i].Interface->Handle(request);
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

std::optional<Bytes> SimController::Reply(std::span<const uint8_t> request, const ReplyFaults& faults) {
    if (faults.Silence) return std::nullopt;
    if (faults.NotReady) return Bytes{0x00};
    if (faults.Oversize) return FillerPayload(static_cast<size_t>(*faults.Oversize));
    auto reply = Handle(request);
    if (!reply) return std::nullopt;
    return ApplyLength(std::move(*reply), faults);
}

std::optional<std::string> SimController::Command(const Words& words) {
    std::lock_guard lock(Mutex_);
    if (auto answer = TransferFaults_.Command(words)) return answer;
    for (auto& i : Interfaces_) {
        auto* module = dynamic_cast<SimModule*>(i.Interface.get());
        if (!module) continue;
        if (auto answer = module->Command(words)) return answer;
    }
    return std::nullopt;
}

}  // namespace ryvorn::sim
