// SPDX-License-Identifier: MIT
#include "device/modules/config_module.h"

#include <algorithm>

#include "device/interface_numbers.h"
#include "device/sbc_device.h"

namespace ryvorn {

namespace {

// Operation codes sent after the Config interface number. 5 is the acknowledged form of the write,
// and only that form accepts a verdict of 0.
enum : uint8_t {
    fnAvailability = 0,
    fnDiscoverNode = 1,
    fnDiscoverProperty = 2,
    fnRead = 3,
    fnWrite = 4,
    fnWriteAcknowledged = 5
};
// The function codes the operations report.
enum : uint8_t { ofDiscover = 2, ofReadValue = 8, ofWriteValue = 9 };

// Availability: exactly one byte; only "U" makes the module available, "S" included.
constexpr TReplyRule AvailabilityReply{TReplyRule::Form::Exactly, 1, 0, false};

// Clamps a computed reply length to the 16-bit field of the reply rules. For example, a path of 3
// positions gives a discover-node minimum of 3 + 5 = 8, far below the 0xFFFF cap.
uint16_t Length(size_t n) { return static_cast<uint16_t>(std::min<size_t>(n, 0xFFFF)); }

// Positions go out as raw bytes with no count or terminator, so whatever the request adds next
// follows the last position directly.
void AddPath(TOXcFunc& r, const TConfigPath& path) {
    r.AddBytes(path.Positions.data(), path.Positions.size());
}

// The reply echoes the path first; another path is another property's answer.
bool EchoesPath(TOXcFunc& r, const TConfigPath& path) {
    // Consumes exactly one reply byte per position, so on success the read position sits just
    // after the echoed path. The first mismatch returns at once.
    for (uint8_t position : path.Positions) {
        if (r.GetByte() != position) return false;
    }
    return true;
}

// A zero-terminated text that must end inside the reply.
bool ReadText(TOXcFunc& r, std::string& text) {
    // When GetString stops on a zero and consumes it, the position moves by the text length plus
    // one. When it stops at the reply's end, it moves by the length alone and the check fails.
    // Example: start 5, text "abc" gives 9 > 8 with a zero, but 8 without one.
    const uint16_t start = r.ReadPosition();
    text = r.GetString();
    // GetString stops at the reply's end too: only a zero inside it ends a text.
    return r.ReadPosition() > start + text.size();
}

}  // namespace

// An empty path gives an empty text. Positions [1, 3, 2] give "1.3.2".
std::string TConfigPath::Text() const {
    if (Positions.empty()) return {};
    std::string text = std::to_string(Positions.front());
    for (size_t i = 1; i < Positions.size(); ++i) text += "." + std::to_string(Positions[i]);
    return text;
}

// Attaches the guarded area to the module's own Data_, so every Area_ read and write reaches these
// records and not the device record.
TOxSbcConfigModule::TOxSbcConfigModule(int32_t address, TOXProt* protocol) : TOxSbcModule(address, protocol) {
    Area_.Attach(Data_);
}

// The device record is unused because the Config records live in Data_.
void TOxSbcConfigModule::AssignData(TSbcDeviceData& /*record*/) { SetName("Config Interface"); }

// While the availability flag is set, nothing else runs. The flag stays set after an exchange
// without a reply, so it is retried next cycle. Each other operation copies its record out of the
// area, exchanges on the copy and writes it back, so the exchange sits between two area accesses
// rather than inside one. These flags are never cleared here.
void TOxSbcConfigModule::Process() {
    if (AvailabilityRequest) {
        if (Availability()) AvailabilityRequest = false;
        return;
    }
    if (DiscoverNodeRequest) {
        auto record = Area_.Read([](const TConfigData& d) { return d.Discover; });
        DiscoverNode(record);
        Area_.Write([&](TConfigData& d) { d.Discover = record; });
    }
    // Shared by both discover-property flags. They run on the same PropertyInfo record, one before
    // the read value and one after it.
    const auto describe = [this] {
        auto record = Area_.Read([](const TConfigData& d) { return d.PropertyInfo; });
        DiscoverProperty(record);
        Area_.Write([&](TConfigData& d) { d.PropertyInfo = record; });
    };
    if (DiscoverPropertyRequest) describe();
    if (ReadValueRequest) {
        auto record = Area_.Read([](const TConfigData& d) { return d.PropertyGet; });
        ReadValue(record);
        Area_.Write([&](TConfigData& d) { d.PropertyGet = record; });
    }
    if (DiscoverPropertySecondRequest) describe();
}

// Only drops the flags. Records and availability keep their last values.
void TOxSbcConfigModule::CancelRequests() {
    for (TRequestFlag* flag : {&AvailabilityRequest, &DiscoverNodeRequest, &DiscoverPropertyRequest,
                               &DiscoverPropertySecondRequest, &ReadValueRequest}) {
        *flag = false;
    }
}

// An Ok status counts as Accepted. Otherwise a reply that came counts as Refused and a missing one
// as NoAnswer.
TConfigOutcome TOxSbcConfigModule::Outcome(bool answered) const {
    if (Status() == TOxModuleStatus::Ok) return TConfigOutcome::Accepted;
    return answered ? TConfigOutcome::Refused : TConfigOutcome::NoAnswer;
}

// Available is written even without a reply. It then stays false, because only the parser sets it.
// The return is whether a reply came, which Process uses to clear its flag.
bool TOxSbcConfigModule::Availability() {
    std::lock_guard lock(OperationMutex_);
    bool available = false;
    const bool answered = Perform(
        {ofAvailability, AvailabilityReply}, [](TOXcFunc& r) { r.SetCommand(ifc::Config, fnAvailability); },
        [&](TOXcFunc& r) { available = r.ReplyIs('U'); });
    Area_.Write([&](TConfigData& d) { d.Available = available; });
    return answered;
}

bool TOxSbcConfigModule::Available() const {
    return Area_.Read([](const TConfigData& d) { return d.Available; });
}

// The minimum reply length grows with the path: a path [1, 2] asks for at least 2 + 5 = 7 bytes.
TConfigOutcome TOxSbcConfigModule::DiscoverNode(TSbcConfigDiscover& record) {
    std::lock_guard lock(OperationMutex_);
    const size_t n = record.Path.Size();
    const bool answered = Perform(
        {ofDiscover, ReplyAtLeast(Length(n + 5)), DiscoverTimeout},
        [&](TOXcFunc& r) {
            r.SetCommand(ifc::Config, fnDiscoverNode);
            AddPath(r, record.Path);
        },
        [&](TOXcFunc& r) {
            // Layout after the echoed path: child count, property count, then a zero-terminated
            // name that must end inside the reply.
            if (!EchoesPath(r, record.Path)) return false;
            record.NodeCount = r.GetByte();
            record.PropertyCount = r.GetByte();
            return ReadText(r, record.Name);
        });
    const TConfigOutcome outcome = Outcome(answered);
    // Any non-accepted outcome overwrites what the parser may have stored with the placeholder
    // counts and name.
    if (outcome != TConfigOutcome::Accepted) {
        record.NodeCount = 0;
        record.PropertyCount = 0;
        record.Name = "ERROR";
    }
    return outcome;
}

TConfigOutcome TOxSbcConfigModule::DiscoverProperty(TSbcConfigPropertyInfo& record) {
    std::lock_guard lock(OperationMutex_);
    // Cleared up front so values of an earlier property never survive. A reply rejected midway can
    // still leave the fields parsed before the rejection.
    record.Class = 0;
    record.Min = record.Max = 0;
    record.Attribute = record.Format = 0;
    record.Name.clear();
    record.Unit.clear();
    record.Items.clear();
    const size_t n = record.Path.Size();
    // With a two-position path, the reply must hold at least 2 + 17 = 19 bytes.
    const bool answered = Perform(
        {ofDiscover, ReplyAtLeast(Length(n + 17)), DiscoverTimeout},
        [&](TOXcFunc& r) {
            r.SetCommand(ifc::Config, fnDiscoverProperty);
            AddPath(r, record.Path);
            r.AddByte(record.Number);
        },
        [&](TOXcFunc& r) {
            // Both the path and the property number must echo. An answer about another property is
            // rejected.
            if (!EchoesPath(r, record.Path) || r.GetByte() != record.Number) return false;
            record.Class = r.GetByte();
            record.Min = r.GetSignedLong();
            record.Max = r.GetSignedLong();
            record.Attribute = r.GetWord();
            record.Format = r.GetWord();
            if (!ReadText(r, record.Name)) return false;
            // The unit is read only if bytes remain. A unit that starts but has no zero inside the
            // reply still rejects it.
            if (record.Class == TSbcConfigPropertyInfo::ClassValue) {
                // A controller that sends no unit at all means none.
                if (r.ReadPosition() < r.ReplyLength() && !ReadText(r, record.Unit)) return false;
            } else if (record.Class == TSbcConfigPropertyInfo::ClassList) {
                // A negative Max is rejected before the cast, since a cast to size_t would make
                // the count enormous.
                if (record.Max < 0) return false;
                // Max 2 asks for 3 choices. Max 40 would be 41 choices, but only the first 32 are
                // read and any bytes after them stay unread.
                const size_t count =
                    std::min<size_t>(static_cast<size_t>(record.Max) + 1, TSbcConfigPropertyInfo::MaxItems);
                for (size_t i = 0; i < count; ++i) {
                    std::string item;
                    if (!ReadText(r, item)) return false;
                    record.Items.push_back(std::move(item));
                }
            }
            return true;
        });
    return Outcome(answered);
}

TConfigOutcome TOxSbcConfigModule::ReadValue(TSbcConfigPropertyGet& record) {
    std::lock_guard lock(OperationMutex_);
    const size_t n = record.Path.Size();
    // For a two-position path, a text read accepts 6 or more bytes, while a numeric read needs
    // exactly 9.
    const TReplyRule rule = record.IsText ? ReplyAtLeast(Length(n + 4)) : ReplyExactly(Length(n + 7));
    uint8_t status = 0;
    int32_t value = 0;
    std::string text;
    const bool answered = Perform(
        {ofReadValue, rule},
        [&](TOXcFunc& r) {
            r.SetCommand(ifc::Config, fnRead);
            AddPath(r, record.Path);
        },
        [&](TOXcFunc& r) {
            if (!EchoesPath(r, record.Path)) return false;
            status = r.GetByte();
            // A text is the rest of the reply: a zero ends it early, the reply's end too.
            if (record.IsText) {
                // Unlike ReadText, a text that runs to the reply's end without a zero is accepted.
                text = r.GetString();
            } else {
                value = r.GetSignedLong();
            }
            return true;
        });
    const TConfigOutcome outcome = Outcome(answered);
    // Status, value and text are copied only on Accepted. Any other outcome leaves the record's
    // previous values.
    if (outcome == TConfigOutcome::Accepted) {
        record.Status = status;
        record.Value = value;
        record.Text = std::move(text);
    }
    return outcome;
}

TConfigOutcome TOxSbcConfigModule::WriteValue(TSbcConfigPropertySet& record, bool acknowledged) {
    std::lock_guard lock(OperationMutex_);
    const size_t n = record.Path.Size();
    uint8_t verdict = 0;
    std::string message;
    const bool answered = Perform(
        {ofWriteValue, ReplyAtLeast(Length(n + 4))},
        [&](TOXcFunc& r) {
            r.SetCommand(ifc::Config, acknowledged ? fnWriteAcknowledged : fnWrite);
            AddPath(r, record.Path);
            // A zero separates the path from the value, which is unambiguous because positions are
            // 1..255.
            r.AddByte(0);
            if (record.IsText) {
                r.AddString(record.Text);  // zero-terminated
            } else {
                // The signed value goes out as its 32-bit pattern. The echo check compares it back
                // as a signed long.
                r.AddLong(static_cast<uint32_t>(record.Value));
            }
        },
        [&](TOXcFunc& r) {
            if (!EchoesPath(r, record.Path) || r.GetByte() != 0) return false;
            // The value comes back as it was sent: another one is not this write's answer.
            if (record.IsText) {
                std::string echoed;
                if (!ReadText(r, echoed) || echoed != record.Text) return false;
            } else if (r.GetSignedLong() != record.Value) {
                return false;
            }
            // The verdict byte follows the echoed value.
            verdict = r.GetByte();
            // The plain form never says 0: such a reply is not one of its answers.
            if (verdict == 0 && !acknowledged) return false;
            // The message is optional and read only if bytes remain after the verdict.
            if (r.ReadPosition() < r.ReplyLength()) message = r.GetString();
            return true;
        });
    TConfigOutcome outcome = Outcome(answered);
    // A well-formed reply with a verdict above 1 still counts as refused. A verdict of 1, or 0 in
    // the acknowledged form, stays accepted.
    if (outcome == TConfigOutcome::Accepted && verdict > 1) outcome = TConfigOutcome::Refused;
    record.Accepted = outcome == TConfigOutcome::Accepted;
    // The controller's own message is preferred. Failure texts fill in only when there is no
    // answer, or a refusal came with no message.
    if (outcome == TConfigOutcome::NoAnswer) {
        record.Message = CommunicationErrorText;
    } else if (outcome == TConfigOutcome::Refused && message.empty()) {
        record.Message = WriteErrorText;
    } else {
        record.Message = message;
    }
    return outcome;
}

// These setters only fill the request fields Process reads. They must run before the matching flag
// is raised, so the worker sees the new path.
void TOxSbcConfigModule::SetDiscoverPath(const TConfigPath& path) {
    Area_.Write([&](TConfigData& d) { d.Discover.Path = path; });
}

void TOxSbcConfigModule::SetPropertyInfoRequest(const TConfigPath& path, uint8_t number) {
    Area_.Write([&](TConfigData& d) {
        d.PropertyInfo.Path = path;
        d.PropertyInfo.Number = number;
    });
}

void TOxSbcConfigModule::SetReadRequest(const TConfigPath& path, bool isText) {
    Area_.Write([&](TConfigData& d) {
        d.PropertyGet.Path = path;
        d.PropertyGet.IsText = isText;
    });
}

// Returns the module in the Config slot, cast to this class.
TOxSbcConfigModule& ConfigModule(const TOxSbcDevice& device) {
    return static_cast<TOxSbcConfigModule&>(*device.ControllerModule(TModuleSlot::Config));
}

}  // namespace ryvorn
