// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>

#include "device/ox_module.h"
#include "tests/device/scripted_protocol.h"

namespace ryvorn::testing {

// The replies of one fuzz input, handed out in order, one per request, by the scripted link
// that every input of a run shares; with none left a request gets no reply.
class FuzzReplies {
  public:
    // The link for every input of the run (a protocol thread per input would cost more than
    // the run), with its log of what was sent emptied, so that a run of hours holds no more
    // than its first input did.
    static ScriptedLink& Link() {
        static ScriptedLink link{Next};
        (void)link.Protocol->TakeRequests();
        (void)link.Protocol->TakeTimeouts();
        return link;
    }
    // Splits the input into replies: each a length byte (times `unit` bytes, cut at the end
    // of the input) and its bytes.
    static void Load(const uint8_t* data, size_t size, size_t unit) {
        std::lock_guard lock(Mutex());
        Queue().clear();
        for (size_t i = 0; i < size;) {
            const size_t length = std::min<size_t>(static_cast<size_t>(data[i]) * unit, size - i - 1);
            Queue().emplace_back(data + i + 1, data + i + 1 + length);
            i += 1 + length;
        }
    }

  private:
    static std::optional<Bytes> Next(int32_t, const Bytes&) {
        std::lock_guard lock(Mutex());
        if (Queue().empty()) return std::nullopt;
        Bytes reply = Queue().front();
        Queue().pop_front();
        return reply;
    }
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::deque<Bytes>& Queue() {
        static std::deque<Bytes> queue;
        return queue;
    }
};

// Ends the run unless the module's status is one an operation may end with.
inline void CheckStatus(const TOxModule& module, bool mayBeAbsent = true) {
    using S = TOxModuleStatus;
    const S s = module.Status();
    if (s == S::Ok || s == S::DataError || s == S::CommunicationError || s == S::Busy) return;
    if (mayBeAbsent && s == S::NotPresent) return;
    std::abort();
}

}  // namespace ryvorn::testing
