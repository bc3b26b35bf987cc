// SPDX-License-Identifier: MIT
#include "builder/resource_check.h"

#include <array>
#include <cstdio>

#include "base/byte_reader.h"
#include "builder/crc_calc.h"
#include "builder/res_items.h"
#include "builder/res_sections.h"

namespace ryvorn {

namespace {

// Walks a resource file's raw bytes, without building any items, to describe its layout and gather
// what is wrong with it. A 16-byte compiled header is recognised when its first word equals the
// file's length, and the header's checksum is then compared with the body's. The body must hold a
// resource header naming five directories, expected back to back from offset 24, followed by the
// items in section order with no gaps. Damage that leaves nothing to walk throws EKDResException.
// InspectResource passes that exception on and drops the problem lines, while CheckResource
// returns the problem lines with the exception's message last.
constexpr std::array<const char*, 5> SectionNames = {"fonts", "bitmaps", "palettes", "screens", "texts"};
constexpr size_t CompiledHeaderSize = 16;

std::string Hex8(uint32_t value) {
    char text[9];
    // Eight upper-case hex digits and the terminator fill the nine bytes, e.g. 0x1A2B gives
    // 00001A2B.
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

std::string WrongId(int expected, int read) {
    return "Error in resource file, expect Id " + std::to_string(expected) + ", read Id " +
           std::to_string(read);
}

bool StartsCompiled(const std::vector<uint8_t>& file) {
    if (file.size() < CompiledHeaderSize) return false;
    TByteReader reader(file);
    // Only the length word decides; the checksum and the zero words are checked later in Walk,
    // where a mismatch is reported, not treated as a plain file.
    return reader.U32LE() == file.size();
}

// The body's sections and items; problems found on the way go to broken (when given).
TResourceInfo Walk(const std::vector<uint8_t>& file, std::vector<std::string>* broken) {
    auto report = [&](const std::string& line) {
        if (broken) broken->push_back(line);
    };
    TResourceInfo info;
    info.Length = file.size();
    info.Compiled = StartsCompiled(file);
    const std::span<const uint8_t> body =
        info.Compiled ? std::span(file).subspan(CompiledHeaderSize) : std::span<const uint8_t>(file);
    info.BodyLength = body.size();
    info.Checksum = TCrcCalc::Of(body);
    if (info.Compiled) {
        TByteReader header(file);
        header.U32LE();
        const uint32_t checksum = header.U32LE();
        if (checksum != info.Checksum)
            report("compiled header: checksum " + Hex8(checksum) + " differs from the body's " +
                   Hex8(info.Checksum));
        // With ||, the fourth word is read only when the third is 0; a nonzero third word gives
        // the report alone.
        if (header.U32LE() != 0 || header.U32LE() != 0)
            report("compiled header: the last two words are not 0");
    }

    TByteReader reader(body);
    const uint8_t id = reader.U8();
    reader.U8();
    const uint16_t count = reader.U16LE();
    // The reads of a group are checked together through Ok once the group is done.
    if (!reader.Ok()) throw EKDResException("Error in resource file, it ends inside its header");
    if (id != KDResIdResource) throw EKDResException(WrongId(KDResIdResource, id));
    if (count != 5)
        throw EKDResException("Error in resource file, " + std::to_string(count) + " sections, expect 5");
    std::array<uint32_t, 5> offsets{};
    for (uint32_t& offset : offsets) offset = reader.U32LE();
    if (!reader.Ok()) throw EKDResException("Error in resource file, it ends inside its section offsets");

    // Directories.
    std::array<std::vector<uint32_t>, 5> entries;
    // The body header is 4 bytes plus five 4-byte offsets, so the fonts directory belongs at 24.
    uint32_t expected = 24;
    for (size_t s = 0; s < 5; ++s) {
        if (offsets[s] != expected)
            report(std::string(SectionNames[s]) + " directory at offset " + std::to_string(offsets[s]) +
                   " instead of " + std::to_string(expected));
        // A fresh reader per directory still reads a misplaced directory where its offset points,
        // so a wrong layout is reported rather than fatal.
        TByteReader dir(body);
        dir.Seek(offsets[s]);
        const uint8_t dirId = dir.U8();
        dir.U8();
        const uint16_t n = dir.U16LE();
        if (!dir.Ok())
            throw EKDResException(std::string("Error in resource file, the ") + SectionNames[s] +
                                  " directory lies beyond its end");
        // Directory ids must run consecutively from KDResIdFonts in SectionNames order; any other
        // id throws.
        if (dirId != KDResIdFonts + s)
            throw EKDResException(WrongId(KDResIdFonts + static_cast<int>(s), dirId));
        for (uint16_t i = 0; i < n; ++i) entries[s].push_back(dir.U32LE());
        const uint32_t terminator = dir.U32LE();
        if (!dir.Ok())
            throw EKDResException(std::string("Error in resource file, the ") + SectionNames[s] +
                                  " directory lies beyond its end");
        if (terminator != 0) report(std::string(SectionNames[s]) + " directory does not end in 0");
        info.Sections.push_back({SectionNames[s], offsets[s], n});
        // The next directory belongs right after this one's 8 + 4n bytes, e.g. fonts at 24 with 3
        // entries put bitmaps at 44; after the loop this is where the first item belongs.
        expected = offsets[s] + 8 + 4 * static_cast<uint32_t>(n);
    }
    // Too many fonts is only reported here, whereas TKDResFonts::CheckCount refuses the file when
    // loading.
    if (entries[0].size() > static_cast<size_t>(KDResMaxFonts))
        report(std::to_string(entries[0].size()) + " fonts, at most " + std::to_string(KDResMaxFonts));

    // Items, in section order, each abutting the one before. A placeholder names a bitmap
    // by its place in the directory: bitmapAt maps that place to its item (-1: none read).
    std::vector<int> bitmapAt;
    uint32_t next = expected;
    for (size_t s = 0; s < 5; ++s) {
        for (size_t i = 0; i < entries[s].size(); ++i) {
            const uint32_t offset = entries[s][i];
            const std::string name = std::string(SectionNames[s]) + " item " + std::to_string(i);
            // Only a zero palette entry is skipped; one at or past the end is reported below as
            // lying beyond the file, and neither enters info.Items.
            if (s == 2 && offset == 0) continue;  // a palette entry of 0 names no palette
            TByteReader item(body);
            item.Seek(offset);
            TResourceItemInfo it;
            it.Section = SectionNames[s];
            it.Index = static_cast<int>(i);
            it.Offset = offset;
            it.Id = item.U8();
            it.Param = item.U8();
            it.Value = item.U16LE();
            if (!item.Ok()) {
                report(name + " at offset " + std::to_string(offset) + " lies beyond the end of the file");
                // An unreadable bitmap still takes a slot in bitmapAt, marked -1, so every later
                // bitmap keeps its directory place.
                if (s == 1) bitmapAt.push_back(-1);
                continue;
            }
            const uint8_t wantId = static_cast<uint8_t>(KDResIdFont + s);
            if (it.Id != wantId) report(name + ": " + WrongId(wantId, it.Id));
            if (offset != next)
                report(name + " starts at offset " + std::to_string(offset) + " instead of " +
                       std::to_string(next));
            // For every section but texts, the record's 16-bit value is its whole length, header
            // included.
            size_t length = it.Value;
            if (s <= 1) {
                it.HasSize = true;
                // A placeholder carries a palette and a bitmap reference where a plain bitmap has
                // width and height, decided by the same parameter byte as
                // TKDResBitmaps::LoadItemAt.
                if (s == 1 && it.Param == KDResPlaceHolderParam) {
                    it.HasSize = false;
                    it.IsPlaceHolder = true;
                    it.Palette = item.U16LE();
                    it.Bitmap = item.U16LE();
                } else {
                    it.Width = item.U16LE();
                    it.Height = item.U16LE();
                }
            }
            if (s == 4) {
                // A text table's value counts strings: walk them to find its end.
                uint16_t strings = 0;
                while (strings < it.Value && item.Ok()) {
                    item.ZString();
                    // A string counts only if the last byte read is 0, so a string cut by the
                    // body's end stops the walk.
                    if (item.Ok() && item.Position() > 0 && body[item.Position() - 1] == 0)
                        ++strings;
                    else
                        break;
                }
                if (strings != it.Value)
                    report(name + " holds " + std::to_string(strings) + " complete strings instead of " +
                           std::to_string(it.Value));
                // When the reader ran off the end, the text is taken to fill the rest of the body.
                length = item.Ok() ? item.Position() - offset : body.size() - offset;
            }
            // Fonts and plain bitmaps carry their width and height in the record: they need
            // eight bytes, as the reader does, or a record cut at the file's end passes as 0 x 0.
            const size_t minimum = s <= 1 && !it.IsPlaceHolder ? 8 : 4;
            // Texts are exempt because their length came from the walk. A length that does not fit
            // is replaced by what remains of the body, so the check on the next item's offset does
            // not repeat the same fault.
            if (s < 4 && (length < minimum || offset + length > body.size() || !item.Ok())) {
                report(name + " of length " + std::to_string(length) + " at offset " +
                       std::to_string(offset) + " does not fit the file");
                length = body.size() > offset ? body.size() - offset : 0;
            }
            if (s <= 1 && !it.IsPlaceHolder) {
                // The 8-byte header of id, parameter, length, width and height leaves the rest as
                // pixel data, e.g. a length of 40 leaves 32.
                const size_t data = length >= 8 ? length - 8 : 0;
                if (s == 1) {
                    const unsigned bpp = it.Param;
                    if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8)
                        report(name + " has " + std::to_string(bpp) + " bits per pixel");
                    else if (data != TKDResBmp::RowBytesOf(it.Width, bpp) * it.Height)
                        report(name + ": " + std::to_string(data) + " pixel bytes for " +
                               std::to_string(it.Width) + " x " + std::to_string(it.Height) + " at " +
                               std::to_string(bpp) + " bits per pixel, expected " +
                               std::to_string(TKDResBmp::RowBytesOf(it.Width, bpp) * it.Height));
                }
            }
            // Four header bytes plus two 2-byte references make a placeholder 8 bytes long.
            if (it.IsPlaceHolder && it.Value != 8)
                report(name + ": a placeholder of length " + std::to_string(it.Value));
            next = offset + static_cast<uint32_t>(length);
            if (s == 1) bitmapAt.push_back(static_cast<int>(info.Items.size()));
            info.Items.push_back(it);
        }
    }
    // The last readable item must end exactly where the body does.
    if (next != body.size())
        report("the items end at offset " + std::to_string(next) + ", the body at " +
               std::to_string(body.size()));

    // Placeholders name a 2- or 4-bit bitmap and a palette of this file. Palettes are
    // counted as the reader keeps them: the entries it skips take no place.
    std::vector<const TResourceItemInfo*> palettes;
    for (const auto& it : info.Items)
        if (it.Section == "palettes") palettes.push_back(&it);
    for (const auto& it : info.Items) {
        if (!it.IsPlaceHolder) continue;
        const std::string name = "bitmaps item " + std::to_string(it.Index);
        // References resolve by their low 12 bits, as in TKDResCollection::Item: 0x1003 names
        // place 3.
        const size_t b = it.Bitmap & 0x0FFF, p = it.Palette & 0x0FFF;
        const TResourceItemInfo* bitmap = nullptr;
        if (it.Bitmap != KDResNoItem && b < bitmapAt.size() && bitmapAt[b] >= 0)
            bitmap = &info.Items[static_cast<size_t>(bitmapAt[b])];
        // A target cut off by the file's end gets its own message; a missing target, a placeholder
        // target or a target that is not 2- or 4-bit gets the other message, which shows the
        // reference's last four hex digits.
        if (it.Bitmap != KDResNoItem && b < bitmapAt.size() && bitmapAt[b] < 0)
            report(name + ": placeholder names bitmaps item " + std::to_string(b) +
                   ", which lies beyond the end of the file");
        else if (!bitmap || bitmap->IsPlaceHolder || (bitmap->Param != 2 && bitmap->Param != 4))
            report(name + ": placeholder names no 2- or 4-bit bitmap (" + Hex8(it.Bitmap).substr(4) + ")");
        // The palette index counts only the palettes kept in info.Items, since skipped entries
        // shift the reader's list positions.
        if (it.Palette == KDResNoItem || p >= palettes.size())
            report(name + ": placeholder names no palette (" + Hex8(it.Palette).substr(4) + ")");
    }
    return info;
}

}  // namespace

TResourceInfo InspectResource(const std::vector<uint8_t>& file) { return Walk(file, nullptr); }

std::vector<std::string> CheckResource(const std::vector<uint8_t>& file) {
    std::vector<std::string> broken;
    try {
        Walk(file, &broken);
    } catch (const EKDResException& e) {
        // Problems reported before the fatal error are kept, and the exception's message becomes
        // the last line.
        broken.push_back(e.what());
    }
    return broken;
}

}  // namespace ryvorn
