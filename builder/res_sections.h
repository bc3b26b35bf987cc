// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "builder/res_items.h"

namespace ryvorn {

class TKDResource;

// One section of a resource: its items in list order and its directory.
class TKDResCollection : public TKDResourceStreamingObject {
  public:
    TKDResCollection(TKDResource* owner, uint16_t base, uint8_t directoryId);

    // Reads the directory at the stream's position and every item it names.
    void LoadFromStream(TKestDisplayResFileStream& stream) override;
    // Sections write their items and their directory through SaveItems and SaveDirectory.
    void SaveToStream(TKestDisplayResFileStream&) override {}
    // Drops every item that is not marked used.
    virtual void Pack();
    virtual void SaveDirectory(TKestDisplayResFileStream& stream);
    virtual uint32_t DirectorySize() const { return 8 + 4 * static_cast<uint32_t>(Items_.size()); }

    int Count() const { return static_cast<int>(Items_.size()); }
    TKDResItem* At(int index) const;
    // The item of a reference (its index masked to 12 bits); none beyond Count.
    TKDResItem* Item(uint16_t reference) const;
    // The item's reference: its list position plus the base; KDResNoItem when absent.
    uint16_t GlobalReference(const TKDResItem* item) const;
    int IndexOf(const TKDResItem* item) const;
    void Clear();
    void ClearUsed();
    void SaveItems(TKestDisplayResFileStream& stream);
    // Frees one item; an item not in the section is ignored.
    void Remove(const TKDResItem* item);
    void RemoveAt(int index);

    TKDResource* Resource() const { return Owner_; }
    uint16_t Base() const { return Base_; }
    uint8_t DirectoryId() const { return DirectoryId_; }

    // The emulation's current item (font or bitmap) of this bank.
    int CurrentIndex = -1;

  protected:
    // Creates and loads the item whose record starts at offset.
    virtual std::unique_ptr<TKDResItem> LoadItemAt(TKestDisplayResFileStream& stream, uint32_t offset) = 0;
    // Whether a directory entry names no item and is skipped.
    virtual bool SkipsOffset(uint32_t, size_t) const { return false; }
    virtual void CheckCount(uint16_t) const {}

    template <class T>
    T* Append() {
        auto item = std::make_unique<T>(this);
        T* raw = item.get();
        Items_.push_back(std::move(item));
        return raw;
    }

    std::vector<std::unique_ptr<TKDResItem>> Items_;

  private:
    TKDResource* Owner_;
    uint16_t Base_;
    uint8_t DirectoryId_;
};

// A resource holds at most this many fonts.
constexpr int KDResMaxFonts = 8;

class TKDResFonts : public TKDResCollection {
  public:
    TKDResFonts(TKDResource* owner, uint16_t base) : TKDResCollection(owner, base, KDResIdFonts) {}
    TKDResFont* Add() { return Append<TKDResFont>(); }
    TKDResFont* Font(uint16_t reference) const { return static_cast<TKDResFont*>(Item(reference)); }

  protected:
    std::unique_ptr<TKDResItem> LoadItemAt(TKestDisplayResFileStream& stream, uint32_t offset) override;
    void CheckCount(uint16_t count) const override;
};

class TKDResBitmaps : public TKDResCollection {
  public:
    TKDResBitmaps(TKDResource* owner, uint16_t base) : TKDResCollection(owner, base, KDResIdBitmaps) {}
    TKDResBmp* AddBitmap() { return Append<TKDResBmp>(); }
    TKDResBmpPlaceHolder* AddPlaceHolder() { return Append<TKDResBmpPlaceHolder>(); }
    TKDResBmp* Bitmap(uint16_t reference) const { return static_cast<TKDResBmp*>(Item(reference)); }

  protected:
    std::unique_ptr<TKDResItem> LoadItemAt(TKestDisplayResFileStream& stream, uint32_t offset) override;
};

class TKDResPalettes : public TKDResCollection {
  public:
    TKDResPalettes(TKDResource* owner, uint16_t base) : TKDResCollection(owner, base, KDResIdPalettes) {}
    TKDResPalette* Add() { return Append<TKDResPalette>(); }

  protected:
    std::unique_ptr<TKDResItem> LoadItemAt(TKestDisplayResFileStream& stream, uint32_t offset) override;
    // A palette entry of 0, or one at or beyond the file's end, names no palette.
    bool SkipsOffset(uint32_t offset, size_t fileLength) const override {
        return offset == 0 || offset >= fileLength;
    }
};

class TKDResScreens : public TKDResCollection {
  public:
    TKDResScreens(TKDResource* owner, uint16_t base) : TKDResCollection(owner, base, KDResIdScreens) {}
    TKDResScreen* Add() { return Append<TKDResScreen>(); }

  protected:
    std::unique_ptr<TKDResItem> LoadItemAt(TKestDisplayResFileStream& stream, uint32_t offset) override;
};

class TKDResTexts : public TKDResCollection {
  public:
    TKDResTexts(TKDResource* owner, uint16_t base) : TKDResCollection(owner, base, KDResIdTexts) {}
    TKDResText* Add() { return Append<TKDResText>(); }

  protected:
    std::unique_ptr<TKDResItem> LoadItemAt(TKestDisplayResFileStream& stream, uint32_t offset) override;
};

}  // namespace ryvorn
