// SPDX-License-Identifier: MIT
#include "builder/kd_resource.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "base/atomic_file.h"
#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "base/log.h"
#include "base/program_directory.h"
#include "builder/crc_calc.h"

namespace ryvorn {

namespace {

// Guards both the message handler and the template directory.
std::mutex HandlerLock;
TResourceMessageHandler MessageHandler;
std::string TemplateDirectory;

// False for an empty name and on any file-system error, which the error_code overload reports
// instead of throwing.
bool FileExists(const std::string& name) {
    std::error_code error;
    return !name.empty() && std::filesystem::is_regular_file(name, error);
}

std::vector<uint8_t> ReadBytes(const std::string& name) {
    const std::string text = ReadWholeFile(name);
    return {text.begin(), text.end()};
}

}  // namespace

void SetResourceMessageHandler(TResourceMessageHandler handler) {
    std::lock_guard lock(HandlerLock);
    MessageHandler = std::move(handler);
}

// The handler is copied under the lock and called outside it, so a handler may replace itself.
// With no handler, messages only reach the debug log.
void ShowResourceMessage(const std::string& message) {
    TResourceMessageHandler handler;
    {
        std::lock_guard lock(HandlerLock);
        handler = MessageHandler;
    }
    if (handler)
        handler(message);
    else
        LogDebug(message);
}

void SetResourceTemplateDirectory(std::string directory) {
    std::lock_guard lock(HandlerLock);
    TemplateDirectory = std::move(directory);
}

// An unset directory falls back to the executable's directory; the file name is fixed as
// ResourceTemplate.bin.
std::string ResourceTemplatePath() {
    std::string directory;
    {
        std::lock_guard lock(HandlerLock);
        directory = TemplateDirectory;
    }
    if (directory.empty()) directory = ExecutableDirectory();
    return (std::filesystem::path(directory) / "ResourceTemplate.bin").string();
}

// Each section gets its owner and the bank base cut to 16 bits, so 0x12345 becomes 0x2345.
TKDResource::TKDResource(std::string fileName, uint32_t bankBase, TNoLoad)
    : FileName_(std::move(fileName)),
      BankBase_(bankBase),
      Fonts_(this, static_cast<uint16_t>(bankBase)),
      Bitmaps_(this, static_cast<uint16_t>(bankBase)),
      Palettes_(this, static_cast<uint16_t>(bankBase)),
      Screens_(this, static_cast<uint16_t>(bankBase)),
      Texts_(this, static_cast<uint16_t>(bankBase)) {}

TKDResource::TKDResource(std::string fileName, uint32_t bankBase)
    : TKDResource(std::move(fileName), bankBase, TNoLoad{}) {
    Load();
}

std::unique_ptr<TKDResource> TKDResource::Empty(std::string fileName, uint32_t bankBase) {
    return std::unique_ptr<TKDResource>(new TKDResource(std::move(fileName), bankBase, TNoLoad{}));
}

TKDResource::~TKDResource() {
    // Placeholders point into the bitmap and palette sections: forget before freeing.
    Bitmaps_.Clear();
}

// The index order is the file's section order; any index other than 0 to 3, negatives included,
// selects the texts.
TKDResCollection& TKDResource::Section(int index) {
    switch (index) {
        case 0: return Fonts_;
        case 1: return Bitmaps_;
        case 2: return Palettes_;
        case 3: return Screens_;
        default: return Texts_;
    }
}

void TKDResource::ClearAll() {
    // Clears from the texts back to the fonts.
    for (int i = SectionCount - 1; i >= 0; --i) Section(i).Clear();
}

// Example: a 100-byte body with its header is 116 bytes, and the first word must read 116. The
// second word must equal the checksum of everything after the header. On failure, checksum is left
// untouched.
bool TKDResource::HasCompiledHeader(const std::vector<uint8_t>& bytes, uint32_t* checksum) {
    if (bytes.size() < CompiledHeaderSize) return false;
    TByteReader reader(bytes);
    const uint32_t length = reader.U32LE();
    const uint32_t sum = reader.U32LE();
    if (length != bytes.size()) return false;
    if (sum != TCrcCalc::Of(std::span(bytes).subspan(CompiledHeaderSize))) return false;
    if (checksum) *checksum = sum;
    return true;
}

// Header layout: total length including the header, the checksum of the body, then two zero words
// before the body.
std::vector<uint8_t> TKDResource::CompiledFile(std::span<const uint8_t> body) {
    std::vector<uint8_t> file;
    file.reserve(body.size() + CompiledHeaderSize);
    TByteWriter writer(file);
    writer.U32LE(static_cast<uint32_t>(body.size() + CompiledHeaderSize));
    writer.U32LE(TCrcCalc::Of(body));
    writer.U32LE(0);
    writer.U32LE(0);
    writer.Bytes(body);
    return file;
}

// Every state is reset first, so a failed load leaves an empty resource with Checksum 0. A missing
// file falls back to the shared template. A file with a valid header keeps the header's checksum;
// any other file gets its whole content summed.
void TKDResource::Load() {
    ClearAll();
    Checksum = 0;
    Loaded_ = false;
    FromTemplate_ = false;
    std::string chosen = FileName_;
    if (!FileExists(chosen)) {
        chosen = ResourceTemplatePath();
        if (!FileExists(chosen)) {
            ShowResourceMessage(" ResourceFile " + FileName_ + ", not exists");
            return;
        }
        FromTemplate_ = true;
    }
    bool stripped = false;
    try {
        std::vector<uint8_t> bytes = ReadBytes(chosen);
        uint32_t checksum = 0;
        // The header is removed in memory; the file itself is rewritten only after it loaded.
        if (HasCompiledHeader(bytes, &checksum)) {
            bytes.erase(bytes.begin(), bytes.begin() + CompiledHeaderSize);
            stripped = true;
        } else {
            checksum = TCrcCalc::Of(bytes);
        }
        TKestDisplayResFileStream stream(std::move(bytes));
        LoadFromStream(stream);
        Checksum = checksum;
        // Loaded_ is set before the rewrite so the handler below can tell a failed rewrite from a
        // failed load.
        Loaded_ = true;
        // The template is shared by every project and may lie in a read-only directory:
        // only the given file loses its header on disk.
        if (stripped && !FromTemplate_) {
            const auto& body = stream.Bytes();
            WriteFileAtomically(FileName_, std::string(body.begin(), body.end()));
        }
    } catch (const std::exception& e) {
        if (Loaded_) {
            // Only rewriting the file failed: the resource itself is loaded.
            ShowResourceMessage(e.what());
            return;
        }
        ClearAll();
        Checksum = 0;
        ShowResourceMessage(std::string("Error creating KestDisplay resource.\r") + e.what() +
                            "\rResource file " + FileName_ + " will be deleted");
        // Moved aside rather than deleted: it may hold the only copy of the user's bitmaps.
        if (!FromTemplate_) {
            std::error_code error;
            std::filesystem::rename(FileName_, FileName_ + ".bad", error);
        }
    }
}

// Reload repeats the whole Load, including the template fallback and the header check.
void TKDResource::Reload() { Load(); }

// Layout: byte 0 is the id, byte 1 is skipped, then a 16-bit section count and five 32-bit
// offsets. Only fonts, bitmaps and palettes are loaded here. Placeholders are resolved only after
// the palettes, because a placeholder refers to items from both sections.
void TKDResource::LoadFromStream(TKestDisplayResFileStream& stream) {
    stream.Seek(0);
    const uint8_t id = stream.ReadU8();
    if (id != KDResIdResource) throw EKDResWrongIdException(KDResIdResource, id);
    stream.ReadU8();
    const uint16_t sections = stream.ReadU16();
    if (sections != SectionCount)
        throw EKDResException("Error in resource file, " + std::to_string(sections) + " sections, expect " +
                              std::to_string(SectionCount));
    std::array<uint32_t, SectionCount> offsets{};
    for (uint32_t& offset : offsets) offset = stream.ReadU32();
    for (int i = 0; i < 3; ++i) {
        stream.Seek(offsets[static_cast<size_t>(i)]);
        Section(i).LoadFromStream(stream);
    }
    for (int i = 0; i < Bitmaps_.Count(); ++i)
        if (auto* holder = dynamic_cast<TKDResBmpPlaceHolder*>(Bitmaps_.At(i))) holder->Resolve();
}

void TKDResource::ReadAllSections(TKestDisplayResFileStream& stream) {
    LoadFromStream(stream);
    // The header is 4 bytes, so 4 + 4 x 3 = 16 is the fourth offset field (screens), and the fifth
    // (texts) follows it.
    stream.Seek(4 + 4 * 3);
    const uint32_t screens = stream.ReadU32();
    const uint32_t texts = stream.ReadU32();
    stream.Seek(screens);
    Screens_.LoadFromStream(stream);
    stream.Seek(texts);
    Texts_.LoadFromStream(stream);
}

// Offsets come from each directory's size before anything else is written. Item data is written
// next, after the last directory, and the directories are written last at their offsets, once
// every section's items are in the stream.
void TKDResource::SaveToStream(TKestDisplayResFileStream& stream) {
    stream.Seek(0);
    stream.WriteU8(KDResIdResource);
    stream.WriteU8(0);
    stream.WriteU16(SectionCount);
    std::array<uint32_t, SectionCount> offsets{};
    uint32_t offset = HeaderSize;
    for (int i = 0; i < SectionCount; ++i) {
        offsets[static_cast<size_t>(i)] = offset;
        stream.WriteU32(offset);
        offset += Section(i).DirectorySize();
    }
    stream.Seek(offset);
    for (int i = 0; i < SectionCount; ++i) Section(i).SaveItems(stream);
    for (int i = 0; i < SectionCount; ++i) {
        stream.Seek(offsets[static_cast<size_t>(i)]);
        Section(i).SaveDirectory(stream);
    }
}

std::vector<uint8_t> TKDResource::SaveToBytes() {
    TKestDisplayResFileStream stream;
    SaveToStream(stream);
    return stream.TakeBytes();
}

// Checksum changes only after the file was written, so a failed save keeps the previous value.
bool TKDResource::Save() {
    try {
        const std::vector<uint8_t> body = SaveToBytes();
        WriteFileAtomically(FileName_, std::string(body.begin(), body.end()));
        Checksum = TCrcCalc::Of(body);
        return true;
    } catch (const std::exception& e) {
        ShowResourceMessage(e.what());
        return false;
    }
}

// The order is needed: used marks are cleared, the callback marks what is in use, then each
// section packs. Without a callback nothing is marked between clearing and packing.
void TKDResource::Purge(const std::function<void()>& markUsed) {
    for (int i = 0; i < SectionCount; ++i) Section(i).ClearUsed();
    if (markUsed) markUsed();
    for (int i = 0; i < SectionCount; ++i) Section(i).Pack();
}

// Every placeholder in the bitmap section is told to forget the removed item.
void TKDResource::ItemRemoved(const TKDResItem* item) {
    for (int i = 0; i < Bitmaps_.Count(); ++i)
        if (auto* holder = dynamic_cast<TKDResBmpPlaceHolder*>(Bitmaps_.At(i))) holder->Forget(item);
}

}  // namespace ryvorn
