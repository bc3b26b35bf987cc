// SPDX-License-Identifier: MIT
#include "builder/res_sections.h"

#include <algorithm>

#include "builder/kd_resource.h"

namespace ryvorn {

// Keeps one section's items as owned pointers in list order and moves them between the resource
// file stream and memory. LoadFromStream reads the section directory: an id byte, a spare byte, a
// 16-bit count and one 32-bit offset per item. It then hands each offset to the subclass's
// LoadItemAt, which builds the item through LoadAt. An item is referenced by its list position
// plus the section's base, so removing or packing renumbers every item after the gap. Pack, Clear
// and RemoveAt hand each freed item to the owner's ItemRemoved while the item still exists.
TKDResCollection::TKDResCollection(TKDResource* owner, uint16_t base, uint8_t directoryId)
    : Owner_(owner), Base_(base), DirectoryId_(directoryId) {}

void TKDResCollection::LoadFromStream(TKestDisplayResFileStream& stream) {
    const uint8_t id = stream.ReadU8();
    if (id != DirectoryId_) throw EKDResWrongIdException(DirectoryId_, id);
    stream.ReadU8();
    const uint16_t count = stream.ReadU16();
    CheckCount(count);
    std::vector<uint32_t> offsets(count);
    // All offsets are read before any item, because loading an item seeks the stream away from the
    // directory.
    for (uint32_t& offset : offsets) offset = stream.ReadU32();
    for (uint32_t offset : offsets) {
        // A skipped entry adds no item, so each later item's list position is one lower than its
        // directory place.
        if (SkipsOffset(offset, stream.Size())) continue;
        // The test runs before each push, so at most 4096 items are kept: indices 0 to 0x0FFF, the
        // range a 12-bit reference reaches.
        if (Items_.size() > 0x0FFF)
            throw EKDResException("Error in resource file, a section holds more than 4096 items");
        Items_.push_back(LoadItemAt(stream, offset));
    }
}

void TKDResCollection::Pack() {
    std::vector<std::unique_ptr<TKDResItem>> dropped;
    auto kept =
        std::stable_partition(Items_.begin(), Items_.end(), [](const auto& item) { return item->Used; });
    std::move(kept, Items_.end(), std::back_inserter(dropped));
    Items_.erase(kept, Items_.end());
    for (const auto& item : dropped)
        if (Owner_) Owner_->ItemRemoved(item.get());
    CurrentIndex = -1;
}

void TKDResCollection::SaveDirectory(TKestDisplayResFileStream& stream) {
    stream.WriteU8(DirectoryId_);
    stream.WriteU8(0);
    stream.WriteU16(static_cast<uint16_t>(Items_.size()));
    for (const auto& item : Items_) stream.WriteU32(item->FilePosition);
    // The 4-byte header, 4 bytes per item and this closing zero make the 8 + 4 * count that
    // DirectorySize reports, e.g. 28 bytes for five items.
    stream.WriteU32(0);
}

TKDResItem* TKDResCollection::At(int index) const {
    return index >= 0 && index < Count() ? Items_[static_cast<size_t>(index)].get() : nullptr;
}

// Only the low 12 bits choose the item: with a base of 0x1000, reference 0x1005 gives index 5, and
// the base bits are not compared.
TKDResItem* TKDResCollection::Item(uint16_t reference) const { return At(reference & 0x0FFF); }

int TKDResCollection::IndexOf(const TKDResItem* item) const {
    for (size_t i = 0; i < Items_.size(); ++i)
        if (Items_[i].get() == item) return static_cast<int>(i);
    return -1;
}

uint16_t TKDResCollection::GlobalReference(const TKDResItem* item) const {
    const int index = IndexOf(item);
    return index < 0 ? KDResNoItem : static_cast<uint16_t>(Base_ + index);
}

void TKDResCollection::Clear() {
    // Moving the items out empties the section before any ItemRemoved call, so the owner never
    // sees a removed item still listed.
    std::vector<std::unique_ptr<TKDResItem>> dropped = std::move(Items_);
    Items_.clear();
    for (const auto& item : dropped)
        if (Owner_) Owner_->ItemRemoved(item.get());
    CurrentIndex = -1;
}

void TKDResCollection::ClearUsed() {
    // The qualified call runs TKDResItem's own SetUsed, never an override in the item's class.
    for (const auto& item : Items_) item->TKDResItem::SetUsed(false);
}

void TKDResCollection::SaveItems(TKestDisplayResFileStream& stream) {
    for (const auto& item : Items_) item->SaveToStream(stream);
}

void TKDResCollection::Remove(const TKDResItem* item) { RemoveAt(IndexOf(item)); }

void TKDResCollection::RemoveAt(int index) {
    if (index < 0 || index >= Count()) return;
    std::unique_ptr<TKDResItem> item = std::move(Items_[static_cast<size_t>(index)]);
    Items_.erase(Items_.begin() + index);
    if (Owner_) Owner_->ItemRemoved(item.get());
    // Only an index that now points past the end is reset; a current index after the removed item
    // is left unchanged.
    if (CurrentIndex >= Count()) CurrentIndex = -1;
}

namespace {

template <class T>
std::unique_ptr<TKDResItem> LoadAt(TKDResCollection* owner, TKestDisplayResFileStream& stream,
                                   uint32_t offset) {
    auto item = std::make_unique<T>(owner);
    stream.Seek(offset);
    item->LoadFromStream(stream);
    item->FilePosition = offset;
    return item;
}

}  // namespace

std::unique_ptr<TKDResItem> TKDResFonts::LoadItemAt(TKestDisplayResFileStream& stream, uint32_t offset) {
    return LoadAt<TKDResFont>(this, stream, offset);
}

void TKDResFonts::CheckCount(uint16_t count) const {
    if (count > KDResMaxFonts)
        throw EKDResException("Error in resource file, " + std::to_string(count) + " fonts, at most " +
                              std::to_string(KDResMaxFonts) + " are allowed");
}

std::unique_ptr<TKDResItem> TKDResBitmaps::LoadItemAt(TKestDisplayResFileStream& stream, uint32_t offset) {
    // The record's second byte chooses the class before anything is built; PeekU8 leaves the
    // position alone and throws if offset + 1 lies past the file.
    if (stream.PeekU8(static_cast<size_t>(offset) + 1) == KDResPlaceHolderParam)
        return LoadAt<TKDResBmpPlaceHolder>(this, stream, offset);
    return LoadAt<TKDResBmp>(this, stream, offset);
}

std::unique_ptr<TKDResItem> TKDResPalettes::LoadItemAt(TKestDisplayResFileStream& stream, uint32_t offset) {
    return LoadAt<TKDResPalette>(this, stream, offset);
}

std::unique_ptr<TKDResItem> TKDResScreens::LoadItemAt(TKestDisplayResFileStream& stream, uint32_t offset) {
    return LoadAt<TKDResScreen>(this, stream, offset);
}

std::unique_ptr<TKDResItem> TKDResTexts::LoadItemAt(TKestDisplayResFileStream& stream, uint32_t offset) {
    return LoadAt<TKDResText>(this, stream, offset);
}

}  // namespace ryvorn
