// SPDX-License-Identifier: MIT
#include "sim/sim_flash_loader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "base/hex_text.h"

namespace ryvorn::sim {

namespace {

// The single-byte answers to accepted and refused requests.
constexpr uint8_t Yes = 'U';
constexpr uint8_t No = 'X';
// Any byte but 0x55 (and never the 0x00 "not ready" byte) tells the two programs apart.
constexpr uint8_t BootLoaderHere = 'B';
constexpr uint8_t ApplicationRunning = 'A';

// Uppercase hex for the log, without prefix or padding: 0x1000 gives 1000.
std::string Hex(uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(v));
    return text;
}

// Reads four bytes starting at at, least significant first: 78 56 34 12 gives 0x12345678. The
// caller keeps at+3 inside b.
uint32_t WordLE(const std::vector<uint8_t>& b, uint64_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

}  // namespace

// The resource region starts as MaxResourceSize bytes of 0xFF with no byte marked erased; the
// program flash takes its size from Sectors.
SimFlashLoader::SimFlashLoader(const SimIdentity* identity)
    : ResourceFlash(MaxResourceSize, 0xFF), ResourceErased(MaxResourceSize, false), Identity_(identity) {
    Resize();
}

uint64_t SimFlashLoader::FlashEnd() const { return uint64_t{Start} + Flash.size(); }

// Identity code 1558 gets a resource region of 0x20000 bytes at 0x100E0000; any other code, or no
// identity, gets MaxResourceSize bytes at 0x10280000.
uint32_t SimFlashLoader::ResourceStart() const {
    return Identity_ && Identity_->IdCode == 1558 ? 0x100E0000 : 0x10280000;
}

uint32_t SimFlashLoader::ResourceSize() const {
    return Identity_ && Identity_->IdCode == 1558 ? 0x20000 : MaxResourceSize;
}

// The first little-endian word is the image length. A value of all 0xFF gives an empty image. A
// length from 16 to ResourceSize gives that many bytes, for example 0x40 gives 64; any other value
// gives the whole region.
std::span<const uint8_t> SimFlashLoader::ResourceImage() const {
    const uint32_t length = WordLE(ResourceFlash, 0);
    if (length == 0xFFFFFFFF) return {};
    const uint32_t size = length >= 16 && length <= ResourceSize() ? length : ResourceSize();
    return std::span<const uint8_t>(ResourceFlash).first(size);
}

// A store that would run past the region is refused and writes nothing. A store at offset 0 starts
// a new image, so the whole region is erased first and no old tail remains behind it.
bool SimFlashLoader::StoreResource(size_t at, std::span<const uint8_t> bytes) {
    if (at + bytes.size() > ResourceSize()) return false;
    if (at == 0) EraseResource();
    std::copy(bytes.begin(), bytes.end(), ResourceFlash.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

void SimFlashLoader::EraseResource() { std::fill(ResourceFlash.begin(), ResourceFlash.end(), 0xFF); }

// Both checks use 64 bits, so address plus length cannot wrap. The whole range must lie in one
// region, and the program flash is tried first. Index is the offset into that region's buffers.
std::optional<SimFlashLoader::Place> SimFlashLoader::Locate(uint64_t address, uint64_t length) {
    if (address >= Start && address + length <= FlashEnd())
        return Place{&Flash, &Erased, address - Start, false};
    const uint64_t resource = ResourceStart();
    if (address >= resource && address + length <= resource + ResourceSize())
        return Place{&ResourceFlash, &ResourceErased, address - resource, true};
    return std::nullopt;
}

void SimFlashLoader::Resize() {
    uint64_t size = 0;
    for (uint32_t s : Sectors) size += s;
    // A resize wipes the program flash to 0x00 with no byte marked erased, so a new layout starts
    // blank.
    Flash.assign(size, 0x00);
    Erased.assign(size, false);
}

std::optional<Bytes> SimFlashLoader::Handle(std::span<const uint8_t> r) {
    // Once a write countdown has silenced it, the loader answers nothing until "boot silent 0" or
    // "boot reset".
    if (Silent_) return std::nullopt;
    // After a target start, the next SlowStart requests go unanswered while the application comes
    // up.
    if (ComingUp_ > 0) {
        --ComingUp_;
        return std::nullopt;
    }
    if (State == Mode::BootLoader) return BootLoader(r);
    switch (r[1]) {
        case 0: return Bytes{Yes};
        case 1:
            Log.push_back("boot");
            // With StayInApplication the request is still acknowledged, but the mode stays.
            // Entering the boot loader forgets the written range, so the image check covers only
            // the writes made since.
            if (!StayInApplication) {
                State = Mode::BootLoader;
                WrittenFrom_.reset();
                WrittenTo_ = 0;
            }
            return Bytes{Yes};
        case 5: return Bytes{ApplicationRunning};
        default: return Bytes{No};
    }
}

std::optional<Bytes> SimFlashLoader::BootLoader(std::span<const uint8_t> r) {
    // Function arguments start at byte 2. A malformed erase, write or info request gets no reply
    // rather than X.
    TByteReader in(r.subspan(2));
    switch (r[1]) {
        case 0: Log.push_back("support"); return Bytes{NoFlash ? No : Yes};
        case 1: Log.push_back("boot"); return Bytes{BootLoaderHere};
        case 2: {
            const uint32_t address = in.U32BE();
            if (!in.Ok() || in.Remaining() != 0) return std::nullopt;
            return Erase(address);
        }
        case 3: {
            const uint32_t address = in.U32BE();
            const uint8_t count = in.U8();
            // A count byte of 0 stands for 256 data bytes, and 0x10 for 16. The data must follow
            // in exactly that number of bytes.
            const size_t length = count == 0 ? 256 : count;
            if (!in.Ok() || in.Remaining() != length) return std::nullopt;
            return Write(address, in.Bytes(length));
        }
        case 5:
            Log.push_back("target");
            if (!ImageChecks()) return Bytes{No};
            ++TargetStarts;
            State = Mode::Application;
            // The application becomes active only after its image passes the check; a failed check
            // leaves the loader in boot loader mode.
            ComingUp_ = SlowStart;
            return Bytes{Yes};
        case 7: {
            const uint32_t address = in.U32BE();
            if (!in.Ok() || in.Remaining() != 0) return std::nullopt;
            Log.push_back("info:" + Hex(address));
            // "infofail N" answers N-1 info requests and then no more. The countdown stops at 1,
            // which silences every later request; a value of 0 never fails.
            if (InfoFailCountdown == 1) return std::nullopt;
            if (InfoFailCountdown > 1) --InfoFailCountdown;
            Bytes out = Echo(r, 2);
            TByteWriter w(out);
            // An address in the resource region gets that region's layout.
            const bool resource = address >= ResourceStart() && address - ResourceStart() < ResourceSize();
            // The resource region is described as equal sectors of ResourceSectorSize, the program
            // flash by its Sectors list.
            const std::vector<uint32_t> sectors =
                resource ? std::vector<uint32_t>(ResourceSize() / ResourceSectorSize, ResourceSectorSize)
                         : Sectors;
            // The reply holds the start address, Value1, Value2, the region size, the sector count
            // and then each sector size, all big-endian.
            w.U32BE(resource ? ResourceStart() : Start);
            w.U16BE(Value1);
            w.U16BE(Value2);
            w.U32BE(resource ? ResourceSize() : static_cast<uint32_t>(Flash.size()));
            w.U16BE(static_cast<uint16_t>(sectors.size()));
            for (uint32_t s : sectors) w.U32BE(s);
            return out;
        }
        default: return Bytes{No};
    }
}

std::optional<Bytes> SimFlashLoader::Erase(uint32_t address) {
    Log.push_back("erase:" + Hex(address));
    const auto place = Locate(address, 1);
    if (!place) return Bytes{No};
    const uint64_t first = address - place->Index;
    const std::vector<uint32_t> sectors =
        place->InResource ? std::vector<uint32_t>(ResourceSize() / ResourceSectorSize, ResourceSectorSize)
                          : Sectors;
    uint64_t start = first;
    // The whole sector holding address is erased. With Start 0x1000 and sectors of 0x100 and
    // 0x200, erasing 0x1150 clears 0x1100 to 0x12FF. An EraseFailsAt address inside that sector
    // refuses the erase and changes nothing.
    for (uint32_t size : sectors) {
        if (address >= start && address < start + size) {
            if (EraseFailsAt && *EraseFailsAt >= start && *EraseFailsAt < start + size) return Bytes{No};
            ++Erases;
            for (uint64_t a = start - first; a < start - first + size; ++a) {
                (*place->Bytes)[a] = 0xFF;
                (*place->Erased)[a] = true;
            }
            return Bytes{Yes};
        }
        start += size;
    }
    return Bytes{No};
}

std::optional<Bytes> SimFlashLoader::Write(uint32_t address, std::span<const uint8_t> data) {
    Log.push_back("write:" + Hex(address) + "/" + std::to_string(data.size()));
    // The silent countdown is checked first. The write that brings it to 0 is not stored, and that
    // write and every later request get no reply.
    if (SilentCountdown > 0 && --SilentCountdown == 0) {
        Silent_ = true;
        return std::nullopt;
    }
    // "badwrite N" refuses only the Nth write from now, and that write stores nothing.
    if (BadWriteCountdown > 0 && --BadWriteCountdown == 0) return Bytes{No};
    // The controller is busy: the block is taken, its acknowledgement comes late.
    if (LateAckCountdown > 0 && --LateAckCountdown == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(LateAckMs));
    // A block that does not fit entirely in one region is refused and not counted.
    const auto place = Locate(address, data.size());
    if (!place) return Bytes{No};
    ++Writes;
    const uint64_t from = place->Index;
    for (size_t i = 0; i < data.size(); ++i) {
        // UnerasedWrites counts each byte written over one that has not been erased since its last
        // write; erasing its sector clears that.
        if (!(*place->Erased)[from + i]) ++UnerasedWrites;
        (*place->Bytes)[from + i] = data[i];
        (*place->Erased)[from + i] = false;
    }
    // The application image the boot loader checks lies in the program flash only.
    if (place->InResource) return Bytes{Yes};
    // These are offsets into Flash, not bus addresses. The range runs from the lowest to the
    // highest byte written, gaps included.
    WrittenFrom_ = WrittenFrom_ ? std::min<uint64_t>(*WrittenFrom_, from) : from;
    WrittenTo_ = std::max<uint64_t>(WrittenTo_, from + data.size());
    return Bytes{Yes};
}

// The check a boot loader makes before it starts the application it holds, on the image
// written since it started (from its lowest to its highest written byte).
bool SimFlashLoader::ImageChecks() const {
    // None always passes. Every other check fails when no program flash write has been recorded.
    if (ImageCheck == Check::None) return true;
    if (!WrittenFrom_) return false;
    const uint64_t from = *WrittenFrom_;
    const uint64_t length = WrittenTo_ - from;
    if (ImageCheck == Check::H8) {
        if (length < 2) return false;
        // For H8, the 16-bit sum of every image byte except the last two, seeded with 0xFE02 and
        // wrapping, must complement to the last two bytes read big-endian.
        uint16_t sum = 0xFE02;
        for (uint64_t a = from; a < WrittenTo_ - 2; ++a) sum = static_cast<uint16_t>(sum + Flash[a]);
        const uint16_t stored = static_cast<uint16_t>(Flash[WrittenTo_ - 2] << 8 | Flash[WrittenTo_ - 1]);
        return static_cast<uint16_t>(~sum) == stored;
    }
    // ARM: the header holds the checksum, the size, the date and the time; the checksum
    // counts every whole word of the image, its own word as 0.
    const uint64_t header = from + (ImageCheck == Check::Arm7 ? 64 : 512);
    if (header + 36 > WrittenTo_) return false;
    const uint32_t size = WordLE(Flash, header + 4);
    if (size != length) return false;
    uint32_t sum = 0xAA551234;
    // Trailing bytes that do not fill a whole word are left out of the sum, which wraps at 32
    // bits.
    for (uint64_t a = from; a + 4 <= WrittenTo_; a += 4)
        if (a != header) sum += WordLE(Flash, a);
    // The seeded sum, XORed with 0xF0F0F0F0, must equal the stored checksum word.
    return (sum ^ 0xF0F0F0F0u) == WordLE(Flash, header);
}

std::optional<std::string> SimFlashLoader::Command(const Words& w) {
    if (w.empty() || w[0] != "boot") return std::nullopt;
    // Shared by noflash and stayapp: it needs exactly one more word, 0 or 1.
    const auto flag = [&](bool& target) {
        if (w.size() != 3 || (w[2] != "0" && w[2] != "1"))
            return std::string("error: usage: boot ") + w[1] + " 0|1";
        target = w[2] == "1";
        return std::string("ok");
    };
    int64_t a = 0, b = 0;
    if (w.size() == 2 && w[1] == "get")
        return std::string("boot mode=") + (State == Mode::Application ? "application" : "bootloader") +
               " erases=" + std::to_string(Erases) + " writes=" + std::to_string(Writes) +
               " unerased=" + std::to_string(UnerasedWrites) + " starts=" + std::to_string(TargetStarts);
    if (w.size() == 2 && w[1] == "log") {
        std::string text = "boot log";
        for (const std::string& entry : Log) text += " " + entry;
        return text;
    }
    if (w.size() == 4 && w[1] == "dump" && ParseNumber(w[2], a) && ParseNumber(w[3], b)) {
        // Negative values are refused, and the dumped range must lie within one region.
        const auto place = a < 0 || b < 0 ? std::nullopt : Locate(uint64_t(a), uint64_t(b));
        if (!place) return "error: outside the flash";
        const std::span<const uint8_t> dumped(place->Bytes->data() + static_cast<size_t>(place->Index),
                                              static_cast<size_t>(b));
        return "boot dump " + HexBytes(dumped, "");
    }
    // Each sector size must be from 1 to 0x1000000, and there may be at most 255 sectors. All of
    // this is checked before anything changes, and the new layout discards the program flash
    // contents.
    if (w.size() >= 4 && w[1] == "layout" && ParseNumber(w[2], a) && a >= 0 && a <= 0xFFFFFFFF) {
        std::vector<uint32_t> sectors;
        for (size_t i = 3; i < w.size(); ++i) {
            if (!ParseNumber(w[i], b) || b <= 0 || b > 0x1000000) return "error: bad sector size " + w[i];
            sectors.push_back(static_cast<uint32_t>(b));
        }
        if (sectors.size() > 255) return "error: at most 255 sectors";
        Start = static_cast<uint32_t>(a);
        Sectors = sectors;
        Resize();
        return "ok";
    }
    if (w.size() == 3 && w[1] == "check") {
        const std::pair<const char*, Check> kinds[] = {
            {"none", Check::None}, {"h8", Check::H8}, {"arm7", Check::Arm7}, {"cortex", Check::Cortex}};
        for (const auto& [name, kind] : kinds)
            if (w[2] == name) {
                ImageCheck = kind;
                return "ok";
            }
        return "error: usage: boot check none|h8|arm7|cortex";
    }
    if (w.size() == 3 && w[1] == "erasefail") {
        if (w[2] == "off") {
            EraseFailsAt.reset();
            return "ok";
        }
        if (!ParseNumber(w[2], a) || a < 0 || a > 0xFFFFFFFF) return "error: usage: boot erasefail ADDR|off";
        EraseFailsAt = static_cast<uint32_t>(a);
        return "ok";
    }
    // Each countdown takes 0 to 999999, and 0 turns it off. Setting silent to 0 also ends a
    // silence already in force.
    if (w.size() == 3 &&
        (w[1] == "badwrite" || w[1] == "silent" || w[1] == "infofail" || w[1] == "slowstart") &&
        ParseNumber(w[2], a) && a >= 0 && a < 1000000) {
        (w[1] == "badwrite"   ? BadWriteCountdown
         : w[1] == "silent"   ? SilentCountdown
         : w[1] == "infofail" ? InfoFailCountdown
                              : SlowStart) = static_cast<unsigned>(a);
        if (w[1] == "silent" && a == 0) Silent_ = false;
        return "ok";
    }
    int64_t ms = 0;
    // With "lateack N MS", the Nth write from now is still stored but acknowledged only after MS
    // ms, at most 60000.
    if (w.size() == 4 && w[1] == "lateack" && ParseNumber(w[2], a) && a >= 0 && a < 1000000 &&
        ParseNumber(w[3], ms) && ms >= 0 && ms <= 60000) {
        LateAckCountdown = static_cast<unsigned>(a);
        LateAckMs = static_cast<unsigned>(ms);
        return "ok";
    }
    if (w.size() >= 2 && w[1] == "noflash") return flag(NoFlash);
    if (w.size() >= 2 && w[1] == "stayapp") return flag(StayInApplication);
    if (w.size() == 3 && w[1] == "mode" && (w[2] == "application" || w[2] == "bootloader")) {
        State = w[2] == "application" ? Mode::Application : Mode::BootLoader;
        return "ok";
    }
    // Returns the mode, the check, the countdowns, the log and the counters to their starting
    // values. The layout, Value1, Value2 and the contents of both flash regions stay.
    if (w.size() == 2 && w[1] == "reset") {
        State = Mode::Application;
        ImageCheck = Check::None;
        NoFlash = StayInApplication = Silent_ = false;
        EraseFailsAt.reset();
        BadWriteCountdown = SilentCountdown = InfoFailCountdown = SlowStart = ComingUp_ = LateAckCountdown =
            0;
        Log.clear();
        Erases = Writes = UnerasedWrites = TargetStarts = 0;
        WrittenFrom_.reset();
        WrittenTo_ = 0;
        return "ok";
    }
    return "error: usage: boot get | boot log | boot dump ADDR LEN | boot layout START SIZE... | "
           "boot check none|h8|arm7|cortex | boot erasefail ADDR|off | boot badwrite N | boot silent N | "
           "boot infofail N | boot slowstart N | boot lateack N MS | boot noflash 0|1 | boot stayapp 0|1 | "
           "boot mode "
           "application|bootloader | boot "
           "reset";
}

}  // namespace ryvorn::sim
