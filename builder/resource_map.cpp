// SPDX-License-Identifier: MIT
#include "builder/resource_map.h"

#include <cstdio>
#include <filesystem>

namespace ryvorn {

namespace {

// Indexed by bank; bank 2 has no project file, so BankFile gives an empty name for it and
// LoadOwned skips it whatever the mask says.
constexpr std::array<const char*, TKDResourceMap::BankCount> ProjectExtensions = {".Res1", ".Res2", nullptr,
                                                                                  ".Res4"};

// The bank sits in the top two bits of a 16-bit reference, e.g. bank 3 gives 3 << 14 = 0xC000;
// ResourceByReference recovers it with reference >> 14.
uint32_t BankBase(int bank) { return static_cast<uint32_t>(bank) << 14; }

// The error_code overload makes a missing or unreadable path give false instead of throwing.
bool Exists(const std::string& name) {
    std::error_code error;
    return std::filesystem::is_regular_file(name, error);
}

}  // namespace

// The directory is joined as it stands, so it must end in a separator: "dir/" and bank 0 give
// "dir/KestDisplay.res1".
std::string TKDResourceMap::BankFileName(const std::string& directory, int bank) {
    return directory + "KestDisplay.res" + std::to_string(bank + 1);
}

TKDResourceMap::TKDResourceMap(std::string directory) : Directory_(std::move(directory)) {
    // ReloadBank leaves a bank empty when its file is missing or fails, so the constructor does
    // not fail on them.
    for (int bank = 0; bank < BankCount; ++bank) ReloadBank(bank);
}

TKDResource* TKDResourceMap::Bank(int bank) const {
    return bank >= 0 && bank < BankCount ? Banks_[static_cast<size_t>(bank)] : nullptr;
}

void TKDResourceMap::ReloadBank(int bank) {
    if (bank < 0 || bank >= BankCount) return;
    auto& owned = Owned_[static_cast<size_t>(bank)];
    // The pointer is cleared before the owned resource is freed, so no bank points at a freed
    // resource while it is replaced.
    Banks_[static_cast<size_t>(bank)] = nullptr;
    owned.reset();
    const std::string name = BankFileName(Directory_, bank);
    if (!Exists(name)) return;
    owned = std::make_unique<TKDResource>(name, BankBase(bank));
    // Only a loaded resource with FromTemplate false is published; any other is freed again and
    // the bank stays nullptr.
    if (owned->Loaded() && !owned->FromTemplate())
        Banks_[static_cast<size_t>(bank)] = owned.get();
    else
        owned.reset();
}

TKDResource* TKDResourceMap::ResourceByReference(uint16_t reference) const {
    // Every 16-bit value selects some bank through its top bits, so KDResNoItem has to be refused
    // before the bank lookup.
    if (reference == KDResNoItem) return nullptr;
    return Bank(reference >> 14);
}

TKDResFont* TKDResourceMap::FontByReference(uint16_t reference) const {
    TKDResource* resource = ResourceByReference(reference);
    return resource ? resource->Fonts().Font(reference) : nullptr;
}

TKDResBmp* TKDResourceMap::BitmapByReference(uint16_t reference) const {
    TKDResource* resource = ResourceByReference(reference);
    return resource ? resource->Bitmaps().Bitmap(reference) : nullptr;
}

uint32_t TKDResourceMap::BankChecksum(int bank) const {
    const TKDResource* resource = Bank(bank);
    return resource ? resource->Checksum : 0;
}

bool TKDResourceMap::SetCurrentFont(uint16_t reference) {
    TKDResource* resource = ResourceByReference(reference);
    if (!resource || !resource->Fonts().Item(reference)) return false;
    // Item() checks the reference first; only its low 12 bits are stored, e.g. 0x4005 selects bank
    // 1 and sets CurrentIndex 5.
    resource->Fonts().CurrentIndex = reference & 0x0FFF;
    return true;
}

bool TKDResourceMap::SetCurrentBitmap(uint16_t reference) {
    TKDResource* resource = ResourceByReference(reference);
    if (!resource || !resource->Bitmaps().Item(reference)) return false;
    resource->Bitmaps().CurrentIndex = reference & 0x0FFF;
    return true;
}

TKBResourceMap::TKBResourceMap(std::string name, std::string directory, unsigned bankMask)
    : Name_(std::move(name)), BankMask_(bankMask) {
    // Directory_ belongs to the base class, so it is set here rather than in the initialiser list.
    Directory_ = std::move(directory);
    LoadOwned();
}

std::string TKBResourceMap::BankFile(int bank) const {
    // A bank out of range, or bank 2, gives an empty name.
    const char* extension =
        bank >= 0 && bank < BankCount ? ProjectExtensions[static_cast<size_t>(bank)] : nullptr;
    return extension ? Directory_ + Name_ + extension : std::string();
}

void TKBResourceMap::LoadOwned() {
    for (int bank = 0; bank < BankCount; ++bank) {
        const auto i = static_cast<size_t>(bank);
        // Mask 3 loads banks 0 and 1, mask 9 banks 0 and 3; other banks keep what they hold.
        if (!(BankMask_ & (1u << bank)) || !ProjectExtensions[i]) continue;
        // The old resource is freed before the new one is built from the current name and
        // directory.
        Owned_[i].reset();
        Owned_[i] = std::make_unique<TKBResource>(BankFile(bank), BankBase(bank));
        Banks_[i] = Owned_[i].get();
    }
}

void TKBResourceMap::Rename(std::string name, std::string directory) {
    Name_ = std::move(name);
    Directory_ = std::move(directory);
    // Only owned banks are renamed; a borrowed bank 3 keeps its own name.
    for (int bank = 0; bank < BankCount; ++bank)
        if (Owned_[static_cast<size_t>(bank)]) Owned_[static_cast<size_t>(bank)]->SetFileName(BankFile(bank));
}

// Banks outside the mask, and a borrowed bank 3, are left as they are.
void TKBResourceMap::Reload() { LoadOwned(); }

void TKBResourceMap::SetLibraryBank(TKBResource* library) {
    // A bank the project owns is never replaced by a borrowed one.
    if (Owned_[3]) return;
    // A nullptr empties bank 3.
    Banks_[3] = library;
}

}  // namespace ryvorn
