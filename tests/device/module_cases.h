// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/sbc_device.h"
#include "tests/device/scripted_protocol.h"

namespace ryvorn::testing {

// One operation of one module, run on a fresh device over the scripted link: the requests
// it sends and their time-outs, what it returns, the status and OnUpdate codes it reports,
// its progress, what the data area holds afterwards and the failure reason it leaves. The
// fields after `functions` have defaults so that a table names only what its case needs,
// in this order.
struct ModuleCase {
    const char* name;
    std::function<TOxModule&(TOxSbcDevice&)> module;
    std::function<bool(TOxSbcDevice&)> operation;
    std::vector<Bytes> requests;
    std::vector<std::optional<Bytes>> replies;  // handed out in order; none left: no reply
    TOxModuleStatus status;
    std::vector<uint8_t> functions;                        // the OnUpdate codes, in order
    std::function<void(TOxSbcDevice&)> check = nullptr;    // the data area afterwards
    std::function<void(TOxSbcDevice&)> prepare = nullptr;  // parameters and earlier exchanges
    uint16_t timeout = 0;                                  // 0: the protocol thread's default (200 here)
    // What the operation returns; by default answered when no reply was queued (nothing
    // needed sending) or the last queued reply arrived.
    std::optional<bool> answered = std::nullopt;
    std::vector<int> progress = {};  // OnProgress percentages; checked when the case names any
    bool repliesUsedUp = false;      // every queued reply must have been asked for
    std::optional<std::string> reason = std::nullopt;  // LastFailureReason; checked when given
};

// The operation of a module as a case runs it: true when the last exchange was answered.
template <class Module, class Result>
std::function<bool(TOxSbcDevice&)> Op(Module& (TOxSbcDevice::*module)() const,
                                      Result (Module::*operation)()) {
    return [=](TOxSbcDevice& d) { return static_cast<bool>((((d.*module)()).*operation)()); };
}

// The module a case watches.
template <class Module>
std::function<TOxSbcModule&(TOxSbcDevice&)> In(Module& (TOxSbcDevice::*module)() const) {
    return [=](TOxSbcDevice& d) -> TOxSbcModule& { return (d.*module)(); };
}

// Runs each case on a fresh device over `link`, whose responder answers from `queue`.
void RunModuleCases(ScriptedLink& link, ReplyQueue& queue, const std::vector<ModuleCase>& cases);

}  // namespace ryvorn::testing
