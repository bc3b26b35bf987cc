// SPDX-License-Identifier: MIT
#include "builder/kb_resource.h"

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "base/atomic_file.h"
#include "builder/picture_conversion.h"

namespace ryvorn {

namespace {

// Guards the two hooks below, which are shared by every TKBResource.
std::mutex HookLock;
TBitmapFileChooser FileChooser;
TPictureFileLoader PictureLoader;

// Only the extension is replaced: "dir/a.res" becomes "dir/a.cmp", and a name without an extension
// gets ".cmp" appended.
std::string CompiledName(const std::string& fileName) {
    return std::filesystem::path(fileName).replace_extension(".cmp").string();
}

}  // namespace

// A message longer than the 256-byte buffer is cut off by snprintf. Example: 140000 bytes is shown
// as 136.719 KByte.
std::string CompiledTooLargeMessage(uint32_t compiledSize, uint32_t limitKb) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "Compiled resource is to large!,current size is %.3f KByte, while a maximum of %u KByte is "
                  "allowed.\rPlease read the online help about how to keep your resources small!",
                  static_cast<double>(compiledSize) / 1024.0, limitKb);
    return text;
}

// Builds without reading the file; the compiled name is derived after the base has stored the file
// name.
TKBResource::TKBResource(std::string fileName, uint32_t bankBase, TNoLoad)
    : TKDResource(std::move(fileName), bankBase, TNoLoad{}), CompiledFileName_(CompiledName(FileName())) {}

// Loads only once this class, including its compiled name, is fully constructed.
TKBResource::TKBResource(std::string fileName, uint32_t bankBase)
    : TKBResource(std::move(fileName), bankBase, TNoLoad{}) {
    Load();
}

// Uses new because the no-load constructor is private, which std::make_unique cannot reach.
std::unique_ptr<TKBResource> TKBResource::Empty(std::string fileName, uint32_t bankBase) {
    return std::unique_ptr<TKBResource>(new TKBResource(std::move(fileName), bankBase, TNoLoad{}));
}

// Keeps the compiled name in step with every rename.
void TKBResource::SetFileName(std::string fileName) {
    TKDResource::SetFileName(std::move(fileName));
    CompiledFileName_ = CompiledName(FileName());
}

void TKBResource::SetBitmapFileChooser(TBitmapFileChooser chooser) {
    std::lock_guard lock(HookLock);
    FileChooser = std::move(chooser);
}

void TKBResource::SetPictureFileLoader(TPictureFileLoader loader) {
    std::lock_guard lock(HookLock);
    PictureLoader = std::move(loader);
}

bool TKBResource::WriteCompiled(uint32_t limitKb) {
    // The new compiled file is built beside the old one and renamed over it: a resource that
    // cannot be read or a compiled file that cannot be written keeps the previous one.
    std::string body;
    try {
        body = ReadWholeFile(FileName());
    } catch (const std::exception& e) {
        ShowResourceMessage(e.what());
        return false;
    }
    const uint64_t total = body.size() + CompiledHeaderSize;
    // The limit is widened to 64 bits before multiplying, so a large limitKb cannot wrap. Example:
    // with 256 KByte the bound is 262144 bytes, and a 262128-byte body plus its 16-byte header
    // already counts as too large.
    if (total >= uint64_t{limitKb} * 1024) {
        // Too large to download: an older compiled file no longer matches its resource and
        // must not be sent in its place.
        std::error_code error;
        std::filesystem::remove(CompiledFileName_, error);
        // Holds the size including the header here, while a success stores the body length only.
        CompiledSize = static_cast<uint32_t>(total);
        TooLarge = true;
        return false;
    }
    // The checksum is taken from the body as it is now on disk, never from an earlier load.
    const auto* bytes = reinterpret_cast<const uint8_t*>(body.data());
    const std::vector<uint8_t> compiled = CompiledFile(std::span(bytes, body.size()));
    try {
        WriteFileAtomically(CompiledFileName_, std::string(compiled.begin(), compiled.end()));
    } catch (const std::exception& e) {
        ShowResourceMessage(e.what());
        return false;
    }
    CompiledSize = static_cast<uint32_t>(body.size());
    TooLarge = false;
    return true;
}

// Acts only when added is the last item and at least one item precedes it. The first earlier item
// that SameAs reports equal is returned; for a placeholder, the placeholder, its bitmap and its
// palette are all taken out again.
TKDResBmp* TKBResource::RemoveDuplicate(TKDResBmp* added) {
    TKDResBitmaps& bitmaps = Bitmaps();
    const int last = bitmaps.Count() - 1;
    // A placeholder is added after its bitmap, so the check relies on the caller appending the
    // item to test last.
    if (last < 1 || bitmaps.At(last) != added) return added;
    for (int i = 0; i < last; ++i) {
        auto* earlier = static_cast<TKDResBmp*>(bitmaps.At(i));
        if (!added->SameAs(*earlier)) continue;
        if (auto* holder = dynamic_cast<TKDResBmpPlaceHolder*>(added)) {
            TKDResBmp* bitmap = holder->Bitmap();
            TKDResPalette* palette = holder->Palette();
            bitmaps.Remove(holder);
            bitmaps.Remove(bitmap);
            Palettes().Remove(palette);
        } else {
            bitmaps.Remove(added);
        }
        return earlier;
    }
    return added;
}

TKDResBmp* TKBResource::AddPicture(const TTrueColourPicture& picture) {
    const TConvertedBitmap converted = ConvertPicture(picture);
    // The size check runs before anything is added, so an oversized picture leaves both sections
    // unchanged.
    if (converted.Pixels.size() + 8 > KDResMaxItemLength)
        throw EKDResException("A picture of " + std::to_string(picture.Width) + " x " +
                              std::to_string(picture.Height) + " pixels needs " +
                              std::to_string(converted.Pixels.size() + 8) +
                              " bytes, a resource bitmap holds at most 65535 bytes");
    TKDResBmp* bitmap = Bitmaps().AddBitmap();
    bitmap->BitsPerPixel = converted.BitsPerPixel;
    bitmap->Width = converted.Width;
    bitmap->Height = converted.Height;
    bitmap->Data = converted.Pixels;
    TKDResBmp* result = bitmap;
    // A picture with its own palette is appended as bitmap, palette and then placeholder, and the
    // placeholder is returned, which puts it last as RemoveDuplicate needs.
    if (!converted.Palette.empty()) {
        TKDResPalette* palette = Palettes().Add();
        palette->Data = converted.Palette;
        TKDResBmpPlaceHolder* holder = Bitmaps().AddPlaceHolder();
        holder->BitsPerPixel = KDResPlaceHolderParam;
        holder->SetItems(bitmap, palette);
        result = holder;
    }
    return RemoveDuplicate(result);
}

TKDResBmp* TKBResource::AddBitmapFromFile(const std::string& startDirectory) {
    TBitmapFileChooser chooser;
    TPictureFileLoader loader;
    {
        std::lock_guard lock(HookLock);
        chooser = FileChooser;
        loader = PictureLoader;
    }
    if (!chooser || !loader) return nullptr;
    std::error_code error;
    // An empty, missing or non-directory start gives the chooser an empty start directory; the
    // error code keeps the test from throwing.
    const std::string start =
        !startDirectory.empty() && std::filesystem::is_directory(startDirectory, error) ? startDirectory : "";
    const std::string fileName = chooser(start);
    if (fileName.empty()) return nullptr;
    const std::optional<TTrueColourPicture> picture = loader(fileName);
    if (!picture) {
        ShowResourceMessage("File " + fileName + " contains no legal bitmap");
        return nullptr;
    }
    return AddPicture(*picture);
}

// A placeholder is copied deeply: new bitmap and palette items in this resource, and a new
// placeholder pointing at those copies. An incomplete source throws before anything is added.
TKDResBmp* TKBResource::CopyBitmap(TKDResBmp& item) {
    if (auto* source = dynamic_cast<TKDResBmpPlaceHolder*>(&item)) {
        if (!source->Bitmap() || !source->Palette())
            throw EKDResException("The placeholder to copy names no bitmap or no palette");
        TKDResBmp* bitmap = Bitmaps().AddBitmap();
        bitmap->Assign(*source->Bitmap());
        TKDResPalette* palette = Palettes().Add();
        palette->Assign(*source->Palette());
        TKDResBmpPlaceHolder* holder = Bitmaps().AddPlaceHolder();
        holder->BitsPerPixel = KDResPlaceHolderParam;
        holder->SetItems(bitmap, palette);
        return RemoveDuplicate(holder);
    }
    TKDResBmp* bitmap = Bitmaps().AddBitmap();
    bitmap->Assign(item);
    return RemoveDuplicate(bitmap);
}

}  // namespace ryvorn
