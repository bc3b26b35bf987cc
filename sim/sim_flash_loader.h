// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/sim_identity.h"
#include "sim/sim_module_base.h"

namespace ryvorn::sim {

// The flash loader functions of interface 94 (the serial number, function 8, belongs to
// the identification) and the boot loader behind them. The controller runs either its
// application or its boot loader:
// - the application acknowledges "start boot loader" with "U" and restarts into the boot
//   loader; it answers "start target" with "A" (it is running) and refuses the rest ("X");
// - the boot loader answers "start boot loader" with "B", reports flash support and its
//   sector layout, erases sectors (filling them with 0xFF) and writes blocks (a count of 0
//   is 256 bytes), and on "start target" checks the image it holds, the way its processor
//   wants it checked, before it starts the application ("U") or stays ("X").
// The flash starts out holding 0x00 (an older firmware), so that a write to a byte no
// erase reached shows in the dump and in the count of unerased writes.
//
// The display's project resource (its image 1) lies in a flash region of its own at the
// resource offset of the model: 0x100E0000, 128 KiB, on the KEST I (id code 1558), and
// 0x10280000, 256 KiB, on every other model; in sectors of 64 KiB. The boot loader erases
// and writes it as it does the program flash and reports its layout to a flash info
// request for an address inside it. It starts out erased (0xFF); the display images put
// their first project resource there.
class SimFlashLoader : public SimModule {
  public:
    static constexpr uint8_t Interface = 94;
    static constexpr uint32_t ResourceSectorSize = 0x10000;
    static constexpr uint32_t MaxResourceSize = 0x40000;
    enum class Mode { Application, BootLoader };
    enum class Check { None, H8, Arm7, Cortex };

    // The identity decides where the resource region lies; without one it is a KEST 3600's.
    explicit SimFlashLoader(const SimIdentity* identity = nullptr);

    bool Accepts(std::span<const uint8_t> r) const override {
        return r.size() >= 2 && r[0] == Interface && r[1] != 8;
    }
    std::optional<Bytes> Handle(std::span<const uint8_t> r) override;
    // boot get | boot log | boot dump ADDR LEN | boot layout START SIZE... | boot check KIND
    // | boot erasefail ADDR|off | boot badwrite N | boot silent N | boot noflash 0|1
    // | boot infofail N | boot slowstart N | boot lateack N MS | boot stayapp 0|1
    // | boot mode application|bootloader | boot reset
    // "boot silent 0" ends a silence: the controller was power-cycled, in the program it ran.
    std::optional<std::string> Command(const Words& words) override;

    // The layout reported by the flash info request; the flash is as large as its sectors.
    uint32_t Start = 0;
    uint16_t Value1 = 1;
    uint16_t Value2 = 32;
    std::vector<uint32_t> Sectors = std::vector<uint32_t>(8, 0x4000);

    Mode State = Mode::Application;
    Check ImageCheck = Check::None;
    bool NoFlash = false;
    bool StayInApplication = false;
    std::optional<uint32_t> EraseFailsAt;  // the sector holding this address cannot be erased
    unsigned BadWriteCountdown = 0;        // the n-th write from now reads back different
    unsigned SilentCountdown = 0;          // from the n-th write from now on, silence
    unsigned InfoFailCountdown = 0;        // from the n-th flash info from now on, no answer
    unsigned SlowStart = 0;                // requests unanswered after the target starts (it comes up)
    unsigned LateAckCountdown = 0;         // the n-th write from now is acknowledged LateAckMs late
    unsigned LateAckMs = 0;

    std::vector<uint8_t> Flash;
    std::vector<bool> Erased;
    // The resource region from its start (MaxResourceSize bytes; a 128 KiB model uses the
    // first half).
    std::vector<uint8_t> ResourceFlash;
    std::vector<bool> ResourceErased;
    std::vector<std::string> Log;  // "boot", "support", "info:4000", "erase:40C7", "write:4000/200", "target"
    unsigned Erases = 0;
    unsigned Writes = 0;
    unsigned UnerasedWrites = 0;
    unsigned TargetStarts = 0;

    uint32_t ResourceStart() const;
    uint32_t ResourceSize() const;
    // The compiled file the resource region holds, cut to the length in its first word;
    // empty when the region is erased there. A length that does not fit the region (a
    // broken write) gives the whole region: the display cannot tell where it ends.
    std::span<const uint8_t> ResourceImage() const;
    // The display's own writes into the region (its image writes): block 0 starts a new
    // image, the region erased first. False when the bytes do not fit the region.
    bool StoreResource(size_t at, std::span<const uint8_t> bytes);
    void EraseResource();

  private:
    // The bytes at address .. address + length of either region, or none when they do not
    // lie wholly inside one.
    struct Place {
        std::vector<uint8_t>* Bytes;
        std::vector<bool>* Erased;
        uint64_t Index;  // of address within Bytes
        bool InResource;
    };
    std::optional<Place> Locate(uint64_t address, uint64_t length);
    std::optional<Bytes> BootLoader(std::span<const uint8_t> r);
    std::optional<Bytes> Erase(uint32_t address);
    std::optional<Bytes> Write(uint32_t address, std::span<const uint8_t> data);
    bool ImageChecks() const;
    void Resize();
    uint64_t FlashEnd() const;

    const SimIdentity* Identity_;
    bool Silent_ = false;
    unsigned ComingUp_ = 0;                // requests left unanswered while the application comes up
    std::optional<uint64_t> WrittenFrom_;  // the image written since the boot loader started
    uint64_t WrittenTo_ = 0;
};

}  // namespace ryvorn::sim
