// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "builder/kb_resource.h"

namespace ryvorn {

// The four banks of one display. Bank n's file is "%sKestDisplay.res%d" with the
// directory and n + 1.
class TKDResourceMap {
  public:
    static constexpr int BankCount = 4;

    // Loads every bank file of the directory (ending in a separator) that exists; a file that
    // fails to load leaves its bank empty.
    explicit TKDResourceMap(std::string directory);
    virtual ~TKDResourceMap() = default;

    static std::string BankFileName(const std::string& directory, int bank);
    const std::string& Directory() const { return Directory_; }

    TKDResource* Bank(int bank) const;
    // Reloads one bank from its file (after the synchroniser wrote it).
    void ReloadBank(int bank);
    // The bank of a reference (its top two bits), and the item in it.
    TKDResource* ResourceByReference(uint16_t reference) const;
    TKDResFont* FontByReference(uint16_t reference) const;
    TKDResBmp* BitmapByReference(uint16_t reference) const;
    // The checksum of a bank; 0 when the bank is empty.
    uint32_t BankChecksum(int bank) const;
    // The emulation's current font and bitmap of the reference's bank.
    bool SetCurrentFont(uint16_t reference);
    bool SetCurrentBitmap(uint16_t reference);

  protected:
    TKDResourceMap() = default;

    std::string Directory_;
    std::array<TKDResource*, BankCount> Banks_{};
    std::array<std::unique_ptr<TKDResource>, BankCount> Owned_;
};

// The banks of one builder project: a bank mask selects ".Res1" (bit 0, bank 0), ".Res2"
// (bit 1, bank 1) and ".Res4" (bit 3, bank 3). A screen project (mask 3) borrows the library
// project's bank 3 and never owns it; a library project uses mask 9.
class TKBResourceMap : public TKDResourceMap {
  public:
    static constexpr unsigned ScreenProjectMask = 3;
    static constexpr unsigned LibraryProjectMask = 9;

    TKBResourceMap(std::string name, std::string directory, unsigned bankMask);

    TKBResource* Bank(int bank) const { return dynamic_cast<TKBResource*>(TKDResourceMap::Bank(bank)); }
    // Renames the bank files for a project renamed or moved (nothing is loaded or saved).
    void Rename(std::string name, std::string directory);
    // Frees the owned banks and loads them again.
    void Reload();
    // Takes (or with none, drops) the library project's bank 3 without owning it.
    void SetLibraryBank(TKBResource* library);

    const std::string& Name() const { return Name_; }
    unsigned BankMask() const { return BankMask_; }
    std::string BankFile(int bank) const;

  private:
    void LoadOwned();

    std::string Name_;
    unsigned BankMask_;
};

}  // namespace ryvorn
