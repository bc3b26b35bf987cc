// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "builder/res_sections.h"

namespace ryvorn {

// Messages a resource shows to the user (a missing file, a file that failed to load, a
// failed save). The application routes them to a message box; without a handler they go
// to the debug log.
using TResourceMessageHandler = std::function<void(const std::string&)>;
void SetResourceMessageHandler(TResourceMessageHandler handler);
void ShowResourceMessage(const std::string& message);

// The directory holding "ResourceTemplate.bin", the file a new project's system bank starts
// from. Empty (the default) means the program's directory, or RYVORN_HOME when it is set.
void SetResourceTemplateDirectory(std::string directory);
std::string ResourceTemplatePath();

// One resource file: its five sections, its file name, its bank base and its checksum.
class TKDResource : public TKDResourceStreamingObject {
  public:
    static constexpr int SectionCount = 5;
    static constexpr uint32_t HeaderSize = 24;
    static constexpr size_t CompiledHeaderSize = 16;

    // Creates the sections with the bank base and loads the file (or the template when the
    // file does not exist). A file that fails to load leaves the resource empty; it is moved
    // aside as "<name>.bad" and the message is shown.
    TKDResource(std::string fileName, uint32_t bankBase);
    // An empty resource that loads nothing.
    static std::unique_ptr<TKDResource> Empty(std::string fileName, uint32_t bankBase);
    ~TKDResource() override;

    // Reads the body at the stream's position 0: fonts, bitmaps and palettes. Screens and
    // texts are rebuilt by every compile, so only ReadAllSections reads them too.
    void LoadFromStream(TKestDisplayResFileStream& stream) override;
    void SaveToStream(TKestDisplayResFileStream& stream) override;
    // Reads all five sections (for inspecting a file).
    void ReadAllSections(TKestDisplayResFileStream& stream);

    // The body as it would be saved.
    std::vector<uint8_t> SaveToBytes();
    // Saves to the file name atomically; a failure is shown, leaves the old file and
    // returns false. The checksum is that of the body saved.
    bool Save();
    // Frees every item and loads the file again.
    void Reload();
    // Drops every item that no user marks: ClearUsed on all sections, markUsed marks the
    // used ones, Pack on all sections.
    void Purge(const std::function<void()>& markUsed);

    TKDResFonts& Fonts() { return Fonts_; }
    TKDResBitmaps& Bitmaps() { return Bitmaps_; }
    TKDResPalettes& Palettes() { return Palettes_; }
    TKDResScreens& Screens() { return Screens_; }
    TKDResTexts& Texts() { return Texts_; }
    TKDResCollection& Section(int index);

    const std::string& FileName() const { return FileName_; }
    virtual void SetFileName(std::string fileName) { FileName_ = std::move(fileName); }
    uint32_t BankBase() const { return BankBase_; }
    // The checksum of the body as loaded or last saved; 0 when nothing was loaded.
    uint32_t Checksum = 0;
    // Whether the last load read a file (the given one or the template).
    bool Loaded() const { return Loaded_; }
    // Whether the last load read the template instead of the given file.
    bool FromTemplate() const { return FromTemplate_; }

    // Called by a section when an item leaves it: placeholders forget it.
    void ItemRemoved(const TKDResItem* item);

    // Detects a compiled-file header (its length and its body checksum both right); returns
    // true and the header's checksum when the bytes start with one.
    static bool HasCompiledHeader(const std::vector<uint8_t>& bytes, uint32_t* checksum = nullptr);
    // The compiled file of a body: its 16-byte header (length, checksum, 0, 0) and the body.
    static std::vector<uint8_t> CompiledFile(std::span<const uint8_t> body);

  protected:
    struct TNoLoad {};
    TKDResource(std::string fileName, uint32_t bankBase, TNoLoad);
    void Load();

  private:
    void ClearAll();

    std::string FileName_;
    uint32_t BankBase_;
    TKDResFonts Fonts_;
    TKDResBitmaps Bitmaps_;
    TKDResPalettes Palettes_;
    TKDResScreens Screens_;
    TKDResTexts Texts_;
    bool Loaded_ = false;
    bool FromTemplate_ = false;
};

}  // namespace ryvorn
