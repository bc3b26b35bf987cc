// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "builder/kd_resource.h"
#include "builder/picture.h"

namespace ryvorn {

// Asks the user for a ".bmp" file starting in a directory; empty when none was chosen.
using TBitmapFileChooser = std::function<std::string(const std::string& startDirectory)>;
// Loads a picture file; none when the file holds no picture.
using TPictureFileLoader = std::function<std::optional<TTrueColourPicture>(const std::string& fileName)>;

// What a compile that did not fit tells the user: the size reached (bytes, shown in
// KByte with three decimals) and the model's limit in KByte, with the line break of the
// message box ("\r") before the advice.
std::string CompiledTooLargeMessage(uint32_t compiledSize, uint32_t limitKb);

// The builder's resource: adds the compiled file and the ways bitmaps come in.
class TKBResource : public TKDResource {
  public:
    TKBResource(std::string fileName, uint32_t bankBase);
    static std::unique_ptr<TKBResource> Empty(std::string fileName, uint32_t bankBase);

    void SetFileName(std::string fileName) override;
    // The resource file name with the extension ".cmp".
    const std::string& CompiledFileName() const { return CompiledFileName_; }
    // Body length after a compile that fitted; body length + 16 after one that did not.
    uint32_t CompiledSize = 0;
    bool TooLarge = false;

    // Writes the compiled file from the saved resource file when the body and its 16-byte
    // header stay below limitKb x 1024 bytes; otherwise writes nothing and sets TooLarge.
    // An existing compiled file is removed first. False when nothing was written (too large,
    // or the file could not be read or written: that is shown).
    bool WriteCompiled(uint32_t limitKb);

    // Converts a picture and adds it; returns the item objects refer to (a bitmap or a
    // placeholder), an earlier equal one when the picture was there already.
    TKDResBmp* AddPicture(const TTrueColourPicture& picture);
    // Asks for a ".bmp" file and adds it; none when no file was chosen or it holds no bitmap.
    TKDResBmp* AddBitmapFromFile(const std::string& startDirectory);
    // Copies a bitmap or placeholder of another resource into this one.
    TKDResBmp* CopyBitmap(TKDResBmp& item);

    static void SetBitmapFileChooser(TBitmapFileChooser chooser);
    static void SetPictureFileLoader(TPictureFileLoader loader);

  private:
    TKBResource(std::string fileName, uint32_t bankBase, TNoLoad);
    // With the new item last in the bitmap section: the first earlier equal item replaces it.
    TKDResBmp* RemoveDuplicate(TKDResBmp* added);

    std::string CompiledFileName_;
};

}  // namespace ryvorn
