// SPDX-License-Identifier: MIT
#include "builder/res_items.h"

#include <span>

#include "base/byte_writer.h"
#include "builder/display_palette.h"
#include "builder/kd_resource.h"
#include "builder/res_sections.h"
#include "builder/translation_hook.h"

namespace ryvorn {

namespace {

// The colour a picture of a bitmap is filled with before drawing; it becomes the picture's
// transparent colour.
constexpr uint32_t PictureMarkerColour = 0x12341234;

std::string SizeText(size_t size) { return std::to_string(size); }

}  // namespace

// Subclasses call this before writing their header, so the recorded position is where the record
// starts.
void TKDResItem::SaveToStream(TKestDisplayResFileStream& stream) {
    FilePosition = static_cast<uint32_t>(stream.Position());
}

// Computed from the owning section on each call, so it follows the item when other items are
// removed.
uint16_t TKDResItem::Reference() const { return Owner_ ? Owner_->GlobalReference(this) : KDResNoItem; }

// A header is an id byte, a parameter byte and a 16-bit value. A wrong id throws before anything
// more is read. The value is the record length, except for text tables, where it is the string
// count.
uint16_t TKDResItem::ReadHeader(TKestDisplayResFileStream& stream, uint8_t id, uint8_t* param) {
    const uint8_t readId = stream.ReadU8();
    if (readId != id) throw EKDResWrongIdException(id, readId);
    const uint8_t readParam = stream.ReadU8();
    if (param) *param = readParam;
    return stream.ReadU16();
}

// The limit applies to the total with the header. For example, a font with 65528 data bytes plus
// its 8 header bytes makes 65536 and is refused.
uint16_t TKDResItem::ItemLength(size_t total, const char* what) {
    if (total > KDResMaxItemLength)
        throw EKDResException(std::string("A ") + what + " of " + SizeText(total) +
                              " bytes is too large for a resource item, which holds at most 65535 bytes");
    return static_cast<uint16_t>(total);
}

namespace {

// The data length of a record whose value counts its header of headerSize bytes.
size_t DataLength(uint16_t value, size_t headerSize, const char* what) {
    // The check prevents an unsigned underflow. For example, a font record whose value is 6, less
    // than its 8-byte header, is refused.
    if (value < headerSize)
        throw EKDResException(std::string("Error in resource file, a ") + what + " record of length " +
                              std::to_string(value) + " is shorter than its header");
    return value - headerSize;
}

}  // namespace

// --- fonts

void TKDResFont::LoadFromStream(TKestDisplayResFileStream& stream) {
    // A font record is the 4-byte record header plus the width and height words (8 bytes). The
    // remaining bytes are the glyph data.
    const size_t length = DataLength(ReadHeader(stream, KDResIdFont), 8, "font");
    CharWidth = stream.ReadU16();
    CharHeight = stream.ReadU16();
    Data = stream.ReadBytes(length);
}

void TKDResFont::SaveToStream(TKestDisplayResFileStream& stream) {
    // The length is checked before FilePosition is set or any byte is written, so a refused font
    // leaves the stream untouched.
    const uint16_t length = ItemLength(Data.size() + 8, "font");
    TKDResItem::SaveToStream(stream);
    stream.WriteU8(KDResIdFont);
    stream.WriteU8(0);
    stream.WriteU16(length);
    stream.WriteU16(CharWidth);
    stream.WriteU16(CharHeight);
    stream.WriteBytes(Data);
}

void TKDResFont::Assign(const TKDResItem& other) {
    TKDResItem::Assign(other);
    // Data is always copied through the base class; the character size is copied only from another
    // font.
    if (const auto* font = dynamic_cast<const TKDResFont*>(&other)) {
        CharWidth = font->CharWidth;
        CharHeight = font->CharHeight;
    }
}

bool TKDResFont::SameAs(const TKDResItem& other) const {
    const auto* font = dynamic_cast<const TKDResFont*>(&other);
    return font && TKDResItem::SameAs(other) && font->CharWidth == CharWidth &&
           font->CharHeight == CharHeight;
}

// --- bitmaps

void TKDResBmp::LoadFromStream(TKestDisplayResFileStream& stream) {
    uint8_t depth = 0;
    const size_t length = DataLength(ReadHeader(stream, KDResIdBitmap, &depth), 8, "bitmap");
    // The parameter byte carries the depth. A placeholder record (parameter 16) is refused here;
    // TKDResBmpPlaceHolder::LoadFromStream reads those.
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8)
        throw EKDResException("Error in resource file, a bitmap of " + std::to_string(depth) +
                              " bits per pixel");
    BitsPerPixel = depth;
    Width = stream.ReadU16();
    Height = stream.ReadU16();
    // The display reads every row of the bitmap: fewer bytes than that would be read past.
    const size_t needed = RowBytes() * Height;
    // For example, 10 x 3 pixels at 4 bits is 5 bytes per row, so 15 bytes are needed. A longer
    // record is accepted, and its extra bytes are kept in Data.
    if (length < needed)
        throw EKDResException("Error in resource file, a bitmap of " + std::to_string(Width) + " x " +
                              std::to_string(Height) + " at " + std::to_string(depth) +
                              " bits per pixel holds " + SizeText(length) + " pixel bytes instead of " +
                              SizeText(needed));
    Data = stream.ReadBytes(length);
}

void TKDResBmp::SaveToStream(TKestDisplayResFileStream& stream) {
    const uint16_t length = ItemLength(Data.size() + 8, "bitmap");
    TKDResItem::SaveToStream(stream);
    stream.WriteU8(KDResIdBitmap);
    stream.WriteU8(BitsPerPixel);
    stream.WriteU16(length);
    stream.WriteU16(Width);
    stream.WriteU16(Height);
    stream.WriteBytes(Data);
}

// The pixels may have changed, so the cached picture is dropped and will be redrawn on the next
// GetPicture.
void TKDResBmp::Assign(const TKDResItem& other) {
    TKDResItem::Assign(other);
    if (const auto* bitmap = dynamic_cast<const TKDResBmp*>(&other)) {
        BitsPerPixel = bitmap->BitsPerPixel;
        Width = bitmap->Width;
        Height = bitmap->Height;
    }
    Picture_.reset();
    PictureTried_ = false;
}

bool TKDResBmp::SameAs(const TKDResItem& other) const {
    // The exact Kind test makes a bitmap never equal a placeholder, even though a placeholder is a
    // TKDResBmp. It also makes the static_cast valid.
    if (other.Kind() != TKDResItemKind::Bitmap) return false;
    const auto& bitmap = static_cast<const TKDResBmp&>(other);
    return TKDResItem::SameAs(other) && bitmap.Width == Width && bitmap.Height == Height &&
           bitmap.BitsPerPixel == BitsPerPixel;
}

namespace {

// Draws the pixels of a bitmap through a palette lookup into a picture filled with the
// marker colour; a display index of 0 stays transparent. False when the bitmap is short.
bool DrawBitmap(const TKDResBmp& bitmap, const TKDResPalette* palette, TTrueColourPicture& picture) {
    const unsigned depth = bitmap.BitsPerPixel;
    const size_t rowBytes = bitmap.RowBytes();
    // A short bitmap gives no picture (MakePicture returns null) rather than being read past its
    // end.
    if (bitmap.Data.size() < rowBytes * bitmap.Height) return false;
    const unsigned mask = (1u << depth) - 1;
    for (int y = 0; y < bitmap.Height; ++y) {
        for (int x = 0; x < bitmap.Width; ++x) {
            const size_t bit = static_cast<size_t>(x) * depth;
            const uint8_t byte = bitmap.Data[rowBytes * static_cast<size_t>(y) + bit / 8];
            // Reads each pixel from the same bit position that PackPixels writes it to.
            const unsigned value = byte >> (8 - depth - bit % 8) & mask;
            uint8_t index = 0;
            bool drawn = false;
            if (depth == 1) {
                // Set bits in the foreground index 0; clear bits on a transparent background.
                drawn = value != 0;
                index = 0;
            } else if (depth == 8) {
                // At 8 bits the value is the display index itself, and 0 stays transparent.
                drawn = value != 0;
                index = static_cast<uint8_t>(value);
            } else {
                // Local index 0 takes the (transparent) background.
                if (!palette || value == 0 || value >= palette->Data.size()) continue;
                index = palette->Data[value];
                // A palette entry of 0 is also left transparent.
                drawn = index != 0;
            }
            // Pixels that are not drawn keep the marker colour, which the picture declares
            // transparent.
            if (drawn) picture.Set(x, y, DisplayPaletteRgb(index));
        }
    }
    return true;
}

std::unique_ptr<TTrueColourPicture> MakePicture(const TKDResBmp& bitmap, const TKDResPalette* palette) {
    auto picture = std::make_unique<TTrueColourPicture>(bitmap.Width, bitmap.Height, PictureMarkerColour);
    if (!DrawBitmap(bitmap, palette, *picture)) return nullptr;
    picture->HasTransparentColour = true;
    picture->TransparentColour = PictureMarkerColour;
    return picture;
}

}  // namespace

const TTrueColourPicture* TKDResBmp::GetPicture() {
    // A failed attempt is remembered too. A null picture is not retried until Assign, SetItems or
    // Forget clears PictureTried_.
    if (!PictureTried_) {
        PictureTried_ = true;
        // A plain 2- or 4-bit bitmap gets no picture, since it has no palette; it is drawn only
        // through a placeholder.
        if (BitsPerPixel == 1 || BitsPerPixel == 8) Picture_ = MakePicture(*this, nullptr);
    }
    return Picture_.get();
}

// --- placeholders

void TKDResBmpPlaceHolder::LoadFromStream(TKestDisplayResFileStream& stream) {
    uint8_t param = 0;
    // The record's length value is ignored. A placeholder is always the header plus two
    // references, which is 8 bytes.
    ReadHeader(stream, KDResIdBitmap, &param);
    if (param != KDResPlaceHolderParam)
        throw EKDResException("Error in resource file, a placeholder with parameter " +
                              std::to_string(param));
    BitsPerPixel = KDResPlaceHolderParam;
    PaletteRef = stream.ReadU16();
    BitmapRef = stream.ReadU16();
    // The pointers stay null until Resolve turns the references into items, once the bitmaps and
    // palettes are loaded.
    Bitmap_ = nullptr;
    Palette_ = nullptr;
}

void TKDResBmpPlaceHolder::SaveToStream(TKestDisplayResFileStream& stream) {
    TKDResItem::SaveToStream(stream);
    stream.WriteU8(KDResIdBitmap);
    stream.WriteU8(KDResPlaceHolderParam);
    stream.WriteU16(8);
    // The references are written from the current items, not from the loaded PaletteRef and
    // BitmapRef, so they follow items that moved. An unresolved or forgotten item is written as
    // KDResNoItem.
    stream.WriteU16(Palette_ ? Palette_->Reference() : KDResNoItem);
    stream.WriteU16(Bitmap_ ? Bitmap_->Reference() : KDResNoItem);
}

// Marking the placeholder also marks its bitmap and palette, so Purge keeps them while the
// placeholder is used.
void TKDResBmpPlaceHolder::SetUsed(bool used) {
    TKDResItem::SetUsed(used);
    if (Bitmap_) Bitmap_->SetUsed(used);
    if (Palette_) Palette_->SetUsed(used);
}

void TKDResBmpPlaceHolder::Assign(const TKDResItem& other) {
    TKDResBmp::Assign(other);
    // The base Assign copies the other item's depth, so the placeholder marker is put back.
    BitsPerPixel = KDResPlaceHolderParam;
    // Only the references are copied. Bitmap_ and Palette_ keep their old values until SetItems or
    // Resolve sets them.
    if (const auto* holder = dynamic_cast<const TKDResBmpPlaceHolder*>(&other)) {
        PaletteRef = holder->PaletteRef;
        BitmapRef = holder->BitmapRef;
    }
}

bool TKDResBmpPlaceHolder::SameAs(const TKDResItem& other) const {
    if (other.Kind() != TKDResItemKind::PlaceHolder) return false;
    const auto& holder = static_cast<const TKDResBmpPlaceHolder&>(other);
    // Only fully resolved placeholders compare, and then by their items' contents. An unresolved
    // placeholder never equals anything, itself included.
    return Bitmap_ && Palette_ && holder.Bitmap_ && holder.Palette_ && Bitmap_->SameAs(*holder.Bitmap_) &&
           Palette_->SameAs(*holder.Palette_);
}

uint16_t TKDResBmpPlaceHolder::GetWidth() const { return Bitmap_ ? Bitmap_->Width : 0; }
uint16_t TKDResBmpPlaceHolder::GetHeight() const { return Bitmap_ ? Bitmap_->Height : 0; }

const TTrueColourPicture* TKDResBmpPlaceHolder::GetPicture() {
    if (!PictureTried_) {
        PictureTried_ = true;
        if (Bitmap_ && Palette_ && (Bitmap_->BitsPerPixel == 2 || Bitmap_->BitsPerPixel == 4))
            Picture_ = MakePicture(*Bitmap_, Palette_);
    }
    return Picture_.get();
}

TKDResBmp* TKDResBmpPlaceHolder::Bitmap() const { return Bitmap_; }
TKDResPalette* TKDResBmpPlaceHolder::Palette() const { return Palette_; }

// The cached picture belonged to the old items, so it is dropped.
void TKDResBmpPlaceHolder::SetItems(TKDResBmp* bitmap, TKDResPalette* palette) {
    Bitmap_ = bitmap;
    Palette_ = palette;
    Picture_.reset();
    PictureTried_ = false;
}

void TKDResBmpPlaceHolder::Resolve() {
    // Without an owning section or resource, the current pointers are left as they are.
    TKDResource* resource = Owner() ? Owner()->Resource() : nullptr;
    if (!resource) return;
    // The dynamic_cast turns an item of another type into null instead of a wrong pointer.
    auto* bitmap = dynamic_cast<TKDResBmp*>(resource->Bitmaps().Item(BitmapRef));
    // A placeholder names a plain bitmap, never another placeholder.
    if (bitmap && bitmap->Kind() != TKDResItemKind::Bitmap) bitmap = nullptr;
    auto* palette = dynamic_cast<TKDResPalette*>(resource->Palettes().Item(PaletteRef));
    // A reference of KDResNoItem always gives null, whatever Item returns for it.
    SetItems(BitmapRef == KDResNoItem ? nullptr : bitmap, PaletteRef == KDResNoItem ? nullptr : palette);
}

void TKDResBmpPlaceHolder::Forget(const TKDResItem* item) {
    // Any other item leaves the pointers and the cached picture untouched.
    if (item != Bitmap_ && item != Palette_) return;
    if (item == Bitmap_) Bitmap_ = nullptr;
    if (item == Palette_) Palette_ = nullptr;
    // The picture was drawn from the item that left: it must not outlive it.
    Picture_.reset();
    PictureTried_ = false;
}

// --- palettes

void TKDResPalette::LoadFromStream(TKestDisplayResFileStream& stream) {
    // A palette has only the 4-byte header before its entries, and its parameter byte is kept in
    // Parameter.
    const size_t length = DataLength(ReadHeader(stream, KDResIdPalette, &Parameter), 4, "palette");
    Data = stream.ReadBytes(length);
}

void TKDResPalette::SaveToStream(TKestDisplayResFileStream& stream) {
    const uint16_t length = ItemLength(Data.size() + 4, "palette");
    TKDResItem::SaveToStream(stream);
    stream.WriteU8(KDResIdPalette);
    stream.WriteU8(Parameter);
    stream.WriteU16(length);
    stream.WriteBytes(Data);
}

void TKDResPalette::Assign(const TKDResItem& other) {
    TKDResItem::Assign(other);
    if (const auto* palette = dynamic_cast<const TKDResPalette*>(&other)) Parameter = palette->Parameter;
}

// --- screens

void TKDResScreen::LoadFromStream(TKestDisplayResFileStream& stream) {
    Data = stream.ReadBytes(DataLength(ReadHeader(stream, KDResIdScreen), 4, "screen"));
}

void TKDResScreen::SaveToStream(TKestDisplayResFileStream& stream) {
    const uint16_t length = ItemLength(Data.size() + 4, "screen");
    TKDResItem::SaveToStream(stream);
    stream.WriteU8(KDResIdScreen);
    stream.WriteU8(0);
    stream.WriteU16(length);
    stream.WriteBytes(Data);
}

void TKDResScreen::Append(const std::vector<uint8_t>& bytes) {
    // Refused before it is appended, so a screen never holds more than its length can say.
    ItemLength(Data.size() + bytes.size() + 4, "screen");
    Data.insert(Data.end(), bytes.begin(), bytes.end());
}

void TKDResScreen::Emit(uint8_t opcode, uint8_t type, int32_t operand) {
    std::vector<uint8_t> bytes;
    TByteWriter code(bytes);
    code.U8(opcode);
    // The long form is used for floats and for type 1 operands outside 16 bits. For example,
    // Emit(1, 1, 40000) writes 8 bytes: 1, 2, a zero word and 40000 as 4 bytes. Emit(1, 1, -5)
    // writes 4 bytes: 1, 1, 0xFFFB.
    if (type == 7 || (type == 1 && (operand < -32768 || operand > 32767))) {
        // The long form: type 2 (7 for a float), an unused word, the whole operand.
        code.U8(type == 7 ? 7 : 2);
        code.U16LE(0);
        code.S32LE(operand);
    } else {
        code.U8(type);
        // Any other type always takes the short form, keeping only the low 16 bits of the operand.
        code.U16LE(static_cast<uint16_t>(operand));
    }
    Append(bytes);
}

void TKDResScreen::EmitText(uint8_t opcode, const std::string& text) {
    const std::string translated = TranslateText(text);
    // The length byte counts the closing zero.
    if (translated.size() > 254)
        throw EKDResException("The text \"" + translated.substr(0, 40) + "...\" has " +
                              SizeText(translated.size()) + " characters, a screen text holds at most 254");
    std::vector<uint8_t> bytes;
    TByteWriter code(bytes);
    code.U8(opcode);
    // The instruction is the opcode, type 48, the length byte, a zero byte, then the
    // zero-terminated text. For example, "OK" becomes opcode, 48, 3, 0, 'O', 'K', 0.
    code.U8(48);
    code.U8(static_cast<uint8_t>(translated.size() + 1));
    code.U8(0);
    code.ZString(translated);
    Append(bytes);
}

void TKDResScreen::EmitWord(uint16_t value) {
    std::vector<uint8_t> bytes;
    // A bare little-endian word is appended with no opcode of its own.
    TByteWriter(bytes).U16LE(value);
    Append(bytes);
}

void TKDResScreen::EmitPosition(int32_t x, int32_t y) {
    // The coordinates are opcodes 1 and 2 with type 1, so each takes the long form only outside
    // -32768 to 32767.
    Emit(1, 1, x);
    Emit(2, 1, y);
}

void TKDResScreen::EmitStructure(uint8_t opcode) {
    constexpr uint8_t While = 48, EndDo = 49, If = 50, ElseIf = 51, EndIf = 52;
    if (opcode < While || opcode > EndIf)
        throw EKDResException("Opcode " + std::to_string(opcode) + " is no control structure");
    const bool opens = opcode == While || opcode == If;
    // An END DO closes a WHILE only, an ELSEIF or ENDIF an IF or ELSEIF only: a loop and a
    // condition that cross would jump into each other. Checked before anything is
    // appended, so that a refused instruction leaves no half of it in the code.
    const TStructureKind closes = opcode == EndDo ? TStructureKind::Loop : TStructureKind::Condition;
    if (!opens && (Structures_.empty() || Structures_.back().Kind != closes))
        throw EKDResException("found error in IF THEN construction");
    // The short form ends in a zero word, so p is the position of that word, which holds the jump
    // distance to be filled in later.
    Emit(opcode, 0, 0);
    const size_t p = Data.size() - 2;
    if (opens) {
        Structures_.push_back({opcode == While ? TStructureKind::Loop : TStructureKind::Condition, p});
        return;
    }
    const size_t q = Structures_.back().Position;
    Structures_.pop_back();
    // The distance in bytes between the two operand words is written into the opener's word. For
    // example, an IF operand at 10 and its ENDIF operand at 30 give 20. The closing END DO's or
    // ENDIF's own word stays 0.
    const auto distance = static_cast<uint16_t>(p - q);
    TByteWriter(std::span(Data).subspan(q, 2)).U16LE(distance);
    // An ELSEIF both closes the open condition and opens one, so the next ELSEIF or ENDIF patches
    // this ELSEIF's word.
    if (opcode == ElseIf) Structures_.push_back({TStructureKind::Condition, p});
}

// --- text tables

void TKDResText::LoadFromStream(TKestDisplayResFileStream& stream) {
    // For a text table the header value is the number of strings, and the parameter byte is the
    // language count.
    const uint16_t count = ReadHeader(stream, KDResIdText, &Languages);
    Strings.clear();
    Data.clear();
    for (uint16_t i = 0; i < count; ++i) {
        std::string text;
        for (uint8_t c = stream.ReadU8(); c != 0; c = stream.ReadU8()) text.push_back(static_cast<char>(c));
        stream.ChargeLoad(text.size() + 1);
        // Data is rebuilt as the zero-terminated strings one after another, the same layout
        // SetStrings makes and SaveToStream writes.
        Data.insert(Data.end(), text.begin(), text.end());
        Data.push_back(0);
        Strings.push_back(std::move(text));
    }
}

// SaveToStream writes Data, not Strings. A change made to Strings directly is not saved until
// SetStrings rebuilds Data.
void TKDResText::SaveToStream(TKestDisplayResFileStream& stream) {
    TKDResItem::SaveToStream(stream);
    stream.WriteU8(KDResIdText);
    stream.WriteU8(Languages);
    stream.WriteU16(static_cast<uint16_t>(Strings.size()));
    stream.WriteBytes(Data);
}

void TKDResText::SetStrings(uint8_t languages, std::vector<std::string> strings) {
    // The limit exists because the string count is stored in the header's 16-bit value.
    if (strings.size() > 0xFFFF)
        throw EKDResException("A text table of " + SizeText(strings.size()) +
                              " strings is too large, a table holds at most 65535");
    Languages = languages;
    Strings = std::move(strings);
    Data.clear();
    for (std::string& s : Strings) {
        // A string ends at its first zero on the display: a zero inside would shift the count.
        s = s.substr(0, s.find('\0'));
        Data.insert(Data.end(), s.begin(), s.end());
        Data.push_back(0);
    }
}

}  // namespace ryvorn
