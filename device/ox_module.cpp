// SPDX-License-Identifier: MIT
#include "device/ox_module.h"

namespace ryvorn {

// Exactly accepts Length or, if it is set, OrLength. Acknowledge ignores both lengths and checks
// only ReplyIs('U').
bool TReplyRule::Matches(const TOXcFunc& reply) const {
    const uint16_t n = reply.ReplyLength();
    switch (Kind) {
        case Form::Exactly: return n == Length || (OrLength != 0 && n == OrLength);
        case Form::AtLeast: return n >= Length;
        case Form::Acknowledge: return reply.ReplyIs('U');
    }
    // Reached only with a Kind outside the enum.
    return false;
}

std::string TReplyRule::Mismatch(const TOXcFunc& reply) const {
    const std::string got = "reply of " + std::to_string(reply.ReplyLength()) + " bytes";
    switch (Kind) {
        case Form::Exactly:
            // Example: ReplyExactly(16) and a 14-byte reply give "reply of 14 bytes, expected 16".
            return got + ", expected " + std::to_string(Length) +
                   (OrLength != 0 ? " or " + std::to_string(OrLength) : std::string());
        case Form::AtLeast: return got + ", expected at least " + std::to_string(Length);
        case Form::Acknowledge: return got + ", expected the acknowledgement \"U\"";
    }
    return got;
}

TOxModule::TOxModule(int32_t address, TOXProt* protocol) : Request_(address, 0), Protocol_(protocol) {}

TOxModule::~TOxModule() = default;

bool TOxModule::IsAlive() const { return Alive_ != 0; }

void TOxModule::MarkAlive(bool alive) {
    if (alive) {
        Alive_ = AliveCount;
        return;
    }
    // Example: after an answer, five failed exchanges take the counter 5, 4, 3, 2, 1, 0, and only
    // the fifth makes IsAlive false.
    const uint8_t counter = Alive_;
    if (counter > 0) Alive_ = static_cast<uint8_t>(counter - 1);
}

void TOxModule::Process() { MarkAlive(true); }

std::vector<std::string> TOxModule::DiagnosticLines() const { return {Name_}; }

bool TOxModule::Exchange(const TOxExchange& exchange) {
    const TOxExecResult result = Request_.Execute(Protocol_, exchange.Timeout);
    // Only a request that used the line (answered or not) is traffic: a closed link, a
    // stopped protocol thread or a failed wait refuses at once, and counting it would
    // make the worker cycle again at once instead of waiting for work.
    if (Exchanges_ && (result == oxOk || result == oxNoReply)) ++*Exchanges_;
    const bool answered = result == oxOk;
    // DataError is the default, so an answered reply of the wrong form that is not an accepted "S"
    // keeps it.
    TOxModuleStatus status = TOxModuleStatus::DataError;
    if (!answered) {
        status = TOxModuleStatus::CommunicationError;
    } else if (exchange.Reply.Matches(Request_)) {
        status = TOxModuleStatus::Ok;
    } else if (exchange.Reply.AcceptsBusy && Request_.ReplyIs('S')) {
        status = TOxModuleStatus::Busy;
    }
    // Identification exchanges count only an Ok reply as a sign of life; other operations count
    // any reply, even one of the wrong form.
    MarkAlive(exchange.AliveOnExpectedReply ? status == TOxModuleStatus::Ok : answered);
    if (!answered) {
        const std::string fault = Request_.FaultText();
        // The link's own fault text comes first; the result code's text is used when the link
        // gives none.
        SetFailureReason(fault.empty() ? ExecResultText(result) : fault);
    } else if (status == TOxModuleStatus::DataError) {
        SetFailureReason(exchange.Reply.Mismatch(Request_));
    } else {
        SetFailureReason({});
    }
    // The new status is stored only at the end; Transfer checks it right after this to decide
    // whether to parse.
    Status_ = status;
    return answered;
}

void TOxModule::SetFailureReason(std::string reason) {
    // Clearing a reason that is not there is every good exchange's case: no lock for it.
    if (reason.empty() && !HasFailureReason_.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(ReasonMutex_);
    // The flag and the text change together under the lock; the unlocked check above only skips
    // clearing a reason that is not there.
    HasFailureReason_.store(!reason.empty(), std::memory_order_relaxed);
    FailureReason_ = std::move(reason);
}

std::string TOxModule::LastFailureReason() const {
    std::lock_guard lock(ReasonMutex_);
    return FailureReason_;
}

std::string TOxModule::LastFailureReport(uint8_t function) const {
    return FailureReport(Name_, function, Status_, LastFailureReason());
}

void TOxModule::RaiseUpdate(uint8_t function) {
    if (OnUpdate) OnUpdate(*this, function);
}

int TOxSbcModule::Percent(uint64_t done, uint64_t total) {
    // A done count at or past the total reports 100; otherwise the share truncates, so 3 of 8
    // gives 37.
    if (total == 0 || done >= total) return 100;
    return static_cast<int>(done * 100 / total);
}

void TOxSbcModule::RaiseProgress(int percent, const std::string& text) {
    if (OnProgress) OnProgress(*this, percent, text);
}

}  // namespace ryvorn
