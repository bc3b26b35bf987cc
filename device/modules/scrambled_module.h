// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "device/guarded_area.h"
#include "device/modules/program_data.h"
#include "device/ox_module.h"

namespace ryvorn {

class TEncrypt;

// The base of the Program and Recipe modules: both work on the shared program data, send
// their payloads scrambled with the device's passphrase scrambler and read item by item
// until the controller answers "X".
class TOxScrambledModule : public TOxSbcModule {
  public:
    using TOxSbcModule::TOxSbcModule;

    // The device's scrambler, owned by the device's owner; nullptr sends plain payloads.
    void SetEncrypt(TEncrypt* scrambler) { Scrambler_ = scrambler; }
    TEncrypt* Encrypt() const { return Scrambler_; }

  protected:
    // Items are addressed by a 16-bit index: no read goes beyond it.
    static constexpr uint32_t IndexLimit = 65536;
    // A controller still sending items this far past the total it announces will not end
    // its data by itself.
    static constexpr uint32_t BeyondTotal = 256;

    // The reply of one item: `length` bytes (exactly or at least), or the single "S" of a
    // busy controller; a short reply may still be the end of the data (TakeEndOfData).
    static constexpr TReplyRule ItemReply(TReplyRule::Form form, uint16_t length) {
        return {form, length, 0, true};
    }

    void AttachProgramArea(TSbcDeviceData& record);
    // Scrambles the request built so far from byte 2 on.
    void Scramble(TOXcFunc& request) { request.EncryptRequest(Scrambler_); }
    // Descrambles the reply from byte 2 on, before it is parsed.
    void Descramble(TOXcFunc& reply) { reply.EncryptReply(Scrambler_); }
    // After an item's exchange: the single "X" in place of an item is the end of the data,
    // not a bad reply. True (and status ok) when the reply was that end.
    bool TakeEndOfData();
    // A good item far past the total the controller announced: a data error that ends
    // the read. True when it was.
    bool RefusePastTotal(uint32_t index, uint32_t total);
    // An acknowledged request of interface 120 with the bytes after its function byte
    // (clear, load, save): plain, whatever the scrambler.
    bool Acknowledged(uint8_t function, uint8_t functionByte, uint16_t timeout,
                      std::initializer_list<uint8_t> bytes);

    // Reads item after item from index 0 until the controller's end: readItem(index,
    // total, item) performs one item's exchange, store(item) keeps a good one.
    template <class Item, class ReadItem, class Store>
    bool ReadItems(ReadItem&& readItem, Store&& store) {
        return TransferFrames(ofRead, IndexLimit, [&](uint32_t index) -> TFrame {
            uint16_t total = 0;
            Item item{};
            const bool answered = readItem(index, total, item);
            if (!answered || TakeEndOfData() || RefusePastTotal(index, total)) return {answered, false, 100};
            if (Status() != TOxModuleStatus::Ok) return {answered};
            store(item);
            return {true, true, Percent(index + 1, total)};
        });
    }

    // The same walk compared with the stored items; it stops at the first difference, at
    // an item beyond the stored ones, or at the end, where a stored item still missing is
    // a difference too. The verify result is in the area before OnUpdate reports the end.
    template <class Item, class ReadItem, class Same>
    bool VerifyItems(const std::vector<Item>& stored, ReadItem&& readItem, Same&& same) {
        WriteArea([](TSbcProgramData& d) { d.Verify = {}; });
        TVerifyResult result{true, 0};
        const auto end = [&](bool answered, bool equal) -> TFrame {
            result.Equal = result.Equal && equal && answered && Status() == TOxModuleStatus::Ok;
            WriteArea([&](TSbcProgramData& d) { d.Verify = result; });
            return {answered, false, 100};
        };
        return TransferFrames(ofVerify, IndexLimit, [&](uint32_t index) -> TFrame {
            uint16_t total = 0;
            Item item{};
            const bool answered = readItem(index, total, item);
            if (TakeEndOfData()) return end(true, index == stored.size());
            if (!answered || Status() != TOxModuleStatus::Ok) return end(answered, false);
            if (index >= stored.size()) return end(true, false);
            ++result.Count;
            if (!same(item, stored[index])) return end(true, false);
            return {true, true, Percent(index + 1, total)};
        });
    }

    template <class Reader>
    decltype(auto) ReadArea(Reader&& reader) const {
        return Area_->Read(reader);
    }
    template <class Writer>
    decltype(auto) WriteArea(Writer&& writer) {
        return Area_->Write(writer);
    }

  private:
    TGuardedArea<TSbcProgramData>* Area_ = nullptr;
    std::atomic<TEncrypt*> Scrambler_{nullptr};
};

}  // namespace ryvorn
