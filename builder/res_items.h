// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "builder/picture.h"
#include "builder/res_stream.h"

namespace ryvorn {

class TKDResCollection;
class TKDResource;
class TKDResPalette;

// The value of a reference that names no item, and of one whose item could not be placed.
constexpr uint16_t KDResNoItem = 0xFFFF;
constexpr uint16_t KDResUnplaced = 0xFFFE;
// An item's length (its 4-byte record header included) is a 16-bit number.
constexpr size_t KDResMaxItemLength = 0xFFFF;

// Record ids of the resource body.
enum : uint8_t {
    KDResIdFont = 1,
    KDResIdBitmap = 2,
    KDResIdPalette = 3,
    KDResIdScreen = 4,
    KDResIdText = 5,
    KDResIdResource = 16,
    KDResIdFonts = 17,
    KDResIdBitmaps = 18,
    KDResIdPalettes = 19,
    KDResIdScreens = 20,
    KDResIdTexts = 21,
};
// The bitmap record parameter that marks a placeholder.
constexpr uint8_t KDResPlaceHolderParam = 16;

// Everything of a resource file reads and writes itself at the stream's position.
class TKDResourceStreamingObject {
  public:
    virtual ~TKDResourceStreamingObject() = default;
    virtual void LoadFromStream(TKestDisplayResFileStream& stream) = 0;
    virtual void SaveToStream(TKestDisplayResFileStream& stream) = 0;
};

enum class TKDResItemKind { Font, Bitmap, PlaceHolder, Palette, Screen, Text };

// One item of a section. Items are held by pointer: their resource references are derived
// from their place in the section whenever they are needed, so removing other items never
// leaves a stale number behind.
class TKDResItem : public TKDResourceStreamingObject {
  public:
    explicit TKDResItem(TKDResCollection* owner) : Owner_(owner) {}

    virtual TKDResItemKind Kind() const = 0;
    void LoadFromStream(TKestDisplayResFileStream& stream) override = 0;
    // Records the stream position as the item's file position; the records write the rest.
    void SaveToStream(TKestDisplayResFileStream& stream) override;
    virtual void SetUsed(bool used) { Used = used; }
    virtual void Assign(const TKDResItem& other) { Data = other.Data; }
    virtual bool SameAs(const TKDResItem& other) const {
        return Kind() == other.Kind() && Data == other.Data;
    }

    TKDResCollection* Owner() const { return Owner_; }
    // The item's resource reference now; KDResNoItem when it is in no section.
    uint16_t Reference() const;

    uint32_t FilePosition = 0;
    bool Used = false;
    std::vector<uint8_t> Data;

  protected:
    // Reads a record header, checking its id; returns the value, the parameter in param.
    static uint16_t ReadHeader(TKestDisplayResFileStream& stream, uint8_t id, uint8_t* param = nullptr);
    // The 16-bit length of an item of the given total size; refused above 65535 bytes.
    static uint16_t ItemLength(size_t total, const char* what);

  private:
    TKDResCollection* Owner_;
};

class TKDResFont : public TKDResItem {
  public:
    using TKDResItem::TKDResItem;
    TKDResItemKind Kind() const override { return TKDResItemKind::Font; }
    void LoadFromStream(TKestDisplayResFileStream& stream) override;
    void SaveToStream(TKestDisplayResFileStream& stream) override;
    void Assign(const TKDResItem& other) override;
    bool SameAs(const TKDResItem& other) const override;

    uint16_t CharWidth = 0;
    uint16_t CharHeight = 0;
};

class TKDResBmp : public TKDResItem {
  public:
    using TKDResItem::TKDResItem;
    TKDResItemKind Kind() const override { return TKDResItemKind::Bitmap; }
    void LoadFromStream(TKestDisplayResFileStream& stream) override;
    void SaveToStream(TKestDisplayResFileStream& stream) override;
    void Assign(const TKDResItem& other) override;
    bool SameAs(const TKDResItem& other) const override;

    virtual uint16_t GetWidth() const { return Width; }
    virtual uint16_t GetHeight() const { return Height; }
    // The bitmap drawn as the display draws it, made once and kept; none when it cannot be
    // drawn (a 2- or 4-bit bitmap has no palette of its own).
    virtual const TTrueColourPicture* GetPicture();

    // Bytes of one pixel row of this bitmap.
    size_t RowBytes() const { return RowBytesOf(Width, BitsPerPixel); }
    static size_t RowBytesOf(size_t width, unsigned bitsPerPixel) { return (width * bitsPerPixel + 7) / 8; }

    uint8_t BitsPerPixel = 1;
    uint16_t Width = 0;
    uint16_t Height = 0;

  protected:
    std::unique_ptr<TTrueColourPicture> Picture_;
    bool PictureTried_ = false;
};

// A 2- or 4-bit bitmap together with its palette.
class TKDResBmpPlaceHolder : public TKDResBmp {
  public:
    using TKDResBmp::TKDResBmp;
    TKDResItemKind Kind() const override { return TKDResItemKind::PlaceHolder; }
    void LoadFromStream(TKestDisplayResFileStream& stream) override;
    void SaveToStream(TKestDisplayResFileStream& stream) override;
    void SetUsed(bool used) override;
    void Assign(const TKDResItem& other) override;
    bool SameAs(const TKDResItem& other) const override;
    uint16_t GetWidth() const override;
    uint16_t GetHeight() const override;
    const TTrueColourPicture* GetPicture() override;

    // The referenced items, resolved from the loaded references against the same resource.
    TKDResBmp* Bitmap() const;
    TKDResPalette* Palette() const;
    void SetItems(TKDResBmp* bitmap, TKDResPalette* palette);
    // Resolves the references read from the file; called once the resource is loaded.
    void Resolve();
    // Drops a pointer to an item that leaves its section.
    void Forget(const TKDResItem* item);

    // The references as read from the file (the ones written are derived from the items).
    uint16_t PaletteRef = KDResNoItem;
    uint16_t BitmapRef = KDResNoItem;

  private:
    TKDResBmp* Bitmap_ = nullptr;
    TKDResPalette* Palette_ = nullptr;
};

class TKDResPalette : public TKDResItem {
  public:
    using TKDResItem::TKDResItem;
    TKDResItemKind Kind() const override { return TKDResItemKind::Palette; }
    void LoadFromStream(TKestDisplayResFileStream& stream) override;
    void SaveToStream(TKestDisplayResFileStream& stream) override;
    void Assign(const TKDResItem& other) override;

    uint8_t Parameter = 0;
};

// A compiled screen: its code and the open control structures while it is compiled.
class TKDResScreen : public TKDResItem {
  public:
    using TKDResItem::TKDResItem;
    TKDResItemKind Kind() const override { return TKDResItemKind::Screen; }
    void LoadFromStream(TKestDisplayResFileStream& stream) override;
    void SaveToStream(TKestDisplayResFileStream& stream) override;

    // One instruction in its short, long or float form.
    void Emit(uint8_t opcode, uint8_t type, int32_t operand);
    // A text instruction; the text is translated first and may hold at most 254 characters.
    void EmitText(uint8_t opcode, const std::string& text);
    void EmitWord(uint16_t value);
    void EmitPosition(int32_t x, int32_t y);
    // WHILE, END DO, IF, ELSEIF, ENDIF with their jump distances.
    void EmitStructure(uint8_t opcode);
    void ClearStructures() { Structures_.clear(); }
    size_t OpenStructures() const { return Structures_.size(); }

  private:
    enum class TStructureKind { Loop, Condition };
    struct TOpenStructure {
        TStructureKind Kind;
        size_t Position;
    };
    void Append(const std::vector<uint8_t>& bytes);

    std::vector<TOpenStructure> Structures_;
};

// A text table: all strings of all languages, language by language.
class TKDResText : public TKDResItem {
  public:
    using TKDResItem::TKDResItem;
    TKDResItemKind Kind() const override { return TKDResItemKind::Text; }
    void LoadFromStream(TKestDisplayResFileStream& stream) override;
    void SaveToStream(TKestDisplayResFileStream& stream) override;

    // Sets the table; at most 65535 strings.
    void SetStrings(uint8_t languages, std::vector<std::string> strings);

    uint8_t Languages = 0;
    std::vector<std::string> Strings;
};

}  // namespace ryvorn
