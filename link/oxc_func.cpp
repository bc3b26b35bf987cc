// SPDX-License-Identifier: MIT
#include "link/oxc_func.h"

#include <algorithm>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "link/encrypt.h"
#include "link/ox_prot.h"

namespace ryvorn {

namespace {

// Appends to the request with the byte writer; the request's overflow is sticky like the
// writer's own, so nothing is appended after a value that did not fit.
template <typename Write>
void Append(std::array<uint8_t, MaxPayload>& payload, uint16_t& length, bool& overflow, Write write) {
    if (overflow) return;
    TByteWriter writer(payload, length);
    write(writer);
    length = static_cast<uint16_t>(writer.Length());
    overflow = writer.Overflowed();
}

// One read of the reply from the read position, by the byte reader's rules. A read that
// fits moves the position past it; one that does not reads 0 and marks the reply short.
// A reply already short is read as if nothing had arrived, so it stays short and reads 0.
template <class Read>
auto ReadNext(std::span<const uint8_t> reply, uint16_t& position, bool& isShort, Read read) {
    TByteReader reader(isShort ? std::span<const uint8_t>() : reply);
    reader.Seek(position);
    auto value = read(reader);
    isShort = !reader.Ok();
    if (!isShort) position = static_cast<uint16_t>(reader.Position());
    return value;
}

}  // namespace

const char* ExecResultText(int result) {
    switch (result) {
        case oxOk: return "reply received";
        case oxNoReply: return "no valid reply";
        case oxNotCompleted: return "the request was not completed";
        case oxNoProtocol: return "no protocol thread";
        case oxWaitFailed: return "waiting for completion failed";
        case oxLinkClosed: return "the link is not open";
        default: return "unknown result";
    }
}

void TOXcFunc::SetCommand(uint8_t interfaceNumber, uint8_t function) {
    Payload_[0] = interfaceNumber;
    Payload_[1] = function;
    Length_ = ReadPosition_ = 2;
    ReplyLength_ = 0;
    ReadShort_ = false;
    Overflow_ = false;
    Result_ = oxNotCompleted;
}

void TOXcFunc::SetCommand1(uint8_t command) {
    Payload_[0] = command;
    Length_ = ReadPosition_ = 1;
    ReplyLength_ = 0;
    ReadShort_ = false;
    Overflow_ = false;
    Result_ = oxNotCompleted;
}

void TOXcFunc::AddByte(uint8_t value) {
    Append(Payload_, Length_, Overflow_, [&](TByteWriter& w) { w.U8(value); });
}

void TOXcFunc::AddBytes(const uint8_t* data, size_t count) {
    Append(Payload_, Length_, Overflow_, [&](TByteWriter& w) { w.Bytes({data, count}); });
}

void TOXcFunc::AddWord(int32_t value) {
    Append(Payload_, Length_, Overflow_, [&](TByteWriter& w) { w.U16BE(static_cast<uint16_t>(value)); });
}

void TOXcFunc::AddLong(int64_t value) {
    Append(Payload_, Length_, Overflow_, [&](TByteWriter& w) { w.U32BE(static_cast<uint32_t>(value)); });
}

void TOXcFunc::AddString(const std::string& text) {
    Append(Payload_, Length_, Overflow_, [&](TByteWriter& w) { w.ZString(text); });
}

std::chrono::milliseconds TOXcFunc::WaitBound(uint16_t timeout, uint8_t retries) {
    return std::chrono::milliseconds(timeout) * (1 + retries) + std::chrono::milliseconds(1000);
}

bool TOXcFunc::WaitQueued(TOXProt& protocol, AutoResetEvent& event, std::chrono::milliseconds bound) {
    uint64_t served = protocol.Served();
    for (;;) {
        if (event.Wait(bound)) return true;
        // A line that keeps serving others will reach this request: wait on.
        const uint64_t now = protocol.Served();
        if (now != served) {
            served = now;
            continue;
        }
        // Nothing moved for a whole bound: a paused or stuck protocol thread. Take the
        // request back; when it is already on the line, it ends within its own time-outs.
        if (protocol.Cancel(Request_)) return false;
    }
}

TOxExecResult TOXcFunc::Execute(TOXProt* protocol, uint16_t timeout) {
    ReplyLength_ = 0;
    ReadShort_ = false;
    Fault_ = {};
    if (!protocol) return Result_ = oxNoProtocol;
    if (!protocol->LinkOpen()) {
        Fault_.Fault = TLinkFault::LinkClosed;
        return Result_ = oxLinkClosed;
    }
    if (Overflow_) {
        Fault_.Fault = TLinkFault::PayloadTooLong;
        return Result_ = oxNoReply;
    }
    if (!protocol->RunNow(Request_, Payload_.data(), timeout, Length_, HeaderByte_, Address_)) {
        auto event = protocol->Enqueue(Request_, Payload_.data(), timeout, Length_, HeaderByte_, Address_);
        if (!event) {
            Fault_.Fault = TLinkFault::Stopped;
            return Result_ = oxNotCompleted;
        }
        const uint8_t retries = protocol->Protocol() ? protocol->Protocol()->Retries() : 1;
        const auto bound = WaitBound(Request_.Timeout, retries);
        if (!WaitQueued(*protocol, *event, bound)) {
            Fault_ = {TLinkFault::WaitBound, static_cast<uint16_t>(std::min<int64_t>(bound.count(), 65535)),
                      0};
            return Result_ = oxWaitFailed;
        }
        if (!Request_.Done) {
            Fault_.Fault = Request_.Fault != TLinkFault::None ? Request_.Fault : TLinkFault::Stopped;
            return Result_ = oxNotCompleted;
        }
    }
    if (Request_.Status != TOxRequest::StatusOk) {
        Fault_ = {Request_.Fault, Request_.Timeout, Request_.NotReadyResends};
        return Result_ = oxNoReply;
    }
    // The reply replaces the request; nothing beyond it is kept, so a shorter reply
    // can never be read with the tail of the request or of an earlier reply.
    std::copy_n(Request_.Reply.begin(), Request_.ReplyLength, Payload_.begin());
    std::fill(Payload_.begin() + Request_.ReplyLength, Payload_.end(), uint8_t{0});
    ReplyLength_ = Request_.ReplyLength;
    return Result_ = oxOk;
}

std::span<const uint8_t> TOXcFunc::Reply() const { return {Payload_.data(), ReplyLength_}; }

uint8_t TOXcFunc::ByteAt(size_t position) const {
    TByteReader reply(Reply());
    reply.Seek(position);
    return reply.U8();
}

void TOXcFunc::SetReadPosition(uint16_t position) {
    TByteReader reply(Reply());
    reply.Seek(position);
    if (reply.Ok()) {
        ReadPosition_ = position;
    } else {
        ReadShort_ = true;
    }
}

uint8_t TOXcFunc::GetByte() {
    return ReadNext(Reply(), ReadPosition_, ReadShort_, [](TByteReader& r) { return r.U8(); });
}

int8_t TOXcFunc::GetSignedByte() { return static_cast<int8_t>(GetByte()); }

uint16_t TOXcFunc::GetWord() {
    return ReadNext(Reply(), ReadPosition_, ReadShort_, [](TByteReader& r) { return r.U16BE(); });
}

int16_t TOXcFunc::GetSignedWord() { return static_cast<int16_t>(GetWord()); }

int32_t TOXcFunc::GetSigned24() {
    return ReadNext(Reply(), ReadPosition_, ReadShort_, [](TByteReader& r) { return r.S24BE(); });
}

uint32_t TOXcFunc::GetLong() {
    return ReadNext(Reply(), ReadPosition_, ReadShort_, [](TByteReader& r) { return r.U32BE(); });
}

int32_t TOXcFunc::GetSignedLong() { return static_cast<int32_t>(GetLong()); }

std::string TOXcFunc::GetString() {
    return ReadNext(Reply(), ReadPosition_, ReadShort_, [](TByteReader& r) { return r.ZString(); });
}

bool TOXcFunc::ReplyIs(char verdict) const {
    return ReplyLength_ == 1 && Payload_[0] == static_cast<uint8_t>(verdict);
}

void TOXcFunc::Scramble(TEncrypt* scrambler, uint16_t length) {
    if (!scrambler || !scrambler->Enabled()) return;
    scrambler->Reset();
    // From byte 2 up to and including the byte at the length: the keystream is
    // position based, and the controller scrambles the same span.
    const size_t last = std::min<size_t>(length, MaxPayload - 1);
    for (size_t i = 2; i <= last; ++i) Payload_[i] = scrambler->Process(Payload_[i]);
}

void TOXcFunc::EncryptRequest(TEncrypt* scrambler) { Scramble(scrambler, Length_); }

void TOXcFunc::EncryptReply(TEncrypt* scrambler) { Scramble(scrambler, ReplyLength_); }

}  // namespace ryvorn
