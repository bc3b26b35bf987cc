// SPDX-License-Identifier: MIT
// "display resource info|check|compile|add-picture": display resource files on disk.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/atomic_file.h"
#include "base/hex_text.h"
#include "builder/crc_calc.h"
#include "builder/kb_resource.h"
#include "builder/resource_check.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/field_output.h"
#include "cli/input_file.h"
#include "cli/png_file.h"
#include "device/device_family.h"

namespace ryvorn::cli {

namespace {

// Defines four subcommands that work on display resource files on disk. "info" prints a file's
// sections and items, "check" lists the layout rules it breaks, "compile" writes the compiled form
// under a size limit, and "add-picture" turns a PNG into a bitmap inside a resource body. Each
// subcommand keeps its option values in shared_ptr objects captured by its callback, so the values
// are still there when the parser runs the callback later. Input goes through ReadFile into bytes,
// and BodyOf drops a compiled header so compile and add-picture always build on the body. Before
// add-picture rebuilds and saves a resource, TakeBank reconciles --bank with the bank the file's
// placeholders already encode.
bool ReadFile(CliContext& ctx, const std::string& what, const std::string& name,
              std::vector<uint8_t>& bytes) {
    std::string text;
    if (!ReadInputFile(ctx, what, name, text)) return false;
    // Each char of the text becomes one byte, so binary content passes through the string
    // unchanged; bytes is replaced, not appended to.
    bytes.assign(text.begin(), text.end());
    return true;
}

// The bank a resource file's references belong to: the one its placeholders name (their
// references carry it in the top two bits), as saving derives every reference from the
// bank again. Empty when bank holds it; else why the bank cannot be taken.
std::string TakeBank(const std::vector<uint8_t>& file, bool given, int& bank) {
    // Unset until the first usable placeholder reference; after that, every later reference must
    // name this same bank.
    std::optional<int> named;
    try {
        for (const TResourceItemInfo& item : InspectResource(file).Items) {
            if (!item.IsPlaceHolder) continue;
            // Both references of every placeholder are checked, so one placeholder can also
            // conflict with itself.
            for (const uint16_t reference : {item.Bitmap, item.Palette}) {
                if (reference >= 0xFFFE) continue;  // none, or an item that could not be placed
                // The bank sits in the top two bits of the 16-bit reference, e.g. 0x8123 >> 14
                // gives 2.
                const int b = reference >> 14;
                if (named && *named != b)
                    return "its placeholders name both bank " + std::to_string(*named) + " and bank " +
                           std::to_string(b);
                named = b;
            }
        }
    } catch (const std::exception&) {
        return {};  // the load reports what is wrong with the file
    }
    // No placeholder names a bank, so the given or default bank stands as it is.
    if (!named) return {};
    // Only an explicit --bank can conflict; a defaulted one is simply replaced by the named bank.
    if (given && bank != *named)
        return "--bank " + std::to_string(bank) + " differs from bank " + std::to_string(*named) +
               " that its placeholders name";
    bank = *named;
    return {};
}

// A compiled file loses its first CompiledHeaderSize bytes; any other file is returned whole as a
// copy.
std::vector<uint8_t> BodyOf(const std::vector<uint8_t>& file) {
    if (!TKDResource::HasCompiledHeader(file)) return file;
    return {file.begin() + TKDResource::CompiledHeaderSize, file.end()};
}

void PrintInfo(const TResourceInfo& info, bool json) {
    // The JSON records for sections and items are built in both modes but are printed only with
    // json.
    std::vector<std::string> sections, items;
    for (const auto& s : info.Sections)
        sections.push_back(JsonObject({{"Name", "name", s.Name},
                                       {"Offset", "offset", Number(s.Offset), Number(s.Offset)},
                                       {"Count", "count", Number(s.Count), Number(s.Count)}}));
    for (const auto& it : info.Items) {
        std::vector<OutputField> f = {
            {"Section", "section", it.Section},
            {"Index", "index", Number(static_cast<size_t>(it.Index)), Number(static_cast<size_t>(it.Index))},
            {"Offset", "offset", Number(it.Offset), Number(it.Offset)},
            {"Id", "id", Number(it.Id), Number(it.Id)},
            {"Param", "param", Number(it.Param), Number(it.Param)},
            {"Value", "value", Number(it.Value), Number(it.Value)}};
        // Width and height appear only for items that carry a size, in JSON and in text alike.
        if (it.HasSize) {
            f.push_back({"Width", "width", Number(it.Width), Number(it.Width)});
            f.push_back({"Height", "height", Number(it.Height), Number(it.Height)});
        }
        // Placeholders add their palette and bitmap references, which the text form shows as four
        // hex digits.
        if (it.IsPlaceHolder) {
            f.push_back({"Palette", "palette", Number(it.Palette), Number(it.Palette)});
            f.push_back({"Bitmap", "bitmap", Number(it.Bitmap), Number(it.Bitmap)});
        }
        items.push_back(JsonObject(f));
    }
    const std::vector<OutputField> head = {
        {"Form", "form", info.Compiled ? "compiled" : "body"},
        {"Length", "length", Number(info.Length), Number(info.Length)},
        {"Body length", "body_length", Number(info.BodyLength), Number(info.BodyLength)},
        {"Checksum", "checksum", HexDigits(info.Checksum, 8)}};
    // JSON nests the section and item arrays inside the head object; text prints the head fields,
    // then one line per section and one per item.
    if (json) {
        std::vector<OutputField> all = head;
        all.push_back({"Sections", "sections", "", JsonArray(sections)});
        all.push_back({"Items", "items", "", JsonArray(items)});
        PrintFields(all, true);
        return;
    }
    PrintFields(head, false);
    for (const auto& s : info.Sections)
        std::printf("%-9s at %6u: %u item(s)\n", s.Name.c_str(), s.Offset, s.Count);
    for (const auto& it : info.Items) {
        std::printf("  %s %d at %u: id %u param %u value %u", it.Section.c_str(), it.Index, it.Offset, it.Id,
                    it.Param, it.Value);
        if (it.HasSize) std::printf(", %u x %u", it.Width, it.Height);
        if (it.IsPlaceHolder) std::printf(", palette 0x%04X bitmap 0x%04X", it.Palette, it.Bitmap);
        std::printf("\n");
    }
}

}  // namespace

void AddDisplayResourceFileCommands(CLI::App& resource, CliContext& ctx) {
    // Option targets live in shared_ptrs that the callbacks capture by value, because the
    // callbacks run after this function has returned.
    auto file = std::make_shared<std::string>();
    auto json = std::make_shared<bool>(false);
    auto* info = resource.add_subcommand("info", "The sections and items of a display resource file");
    info->add_option("FILE", *file, "A resource body or compiled file")->required();
    info->add_flag("--json", *json, "Print JSON");
    info->callback([&ctx, file, json] {
        std::vector<uint8_t> bytes;
        if (!ReadFile(ctx, "display resource info", *file, bytes)) return;
        try {
            // InspectResource throws for a file it cannot read, and that message becomes the
            // command's failure.
            PrintInfo(InspectResource(bytes), *json);
        } catch (const std::exception& e) {
            ctx.Fail("display resource info: " + *file + ": " + e.what());
        }
    });

    auto checkFile = std::make_shared<std::string>();
    auto* check = resource.add_subcommand("check", "Check a display resource file against its layout");
    check->add_option("FILE", *checkFile, "A resource body or compiled file")->required();
    check->footer(
        "Prints \"ok\" when the file keeps every rule, else one line per broken rule (exit status 1).");
    check->callback([&ctx, checkFile] {
        std::vector<uint8_t> bytes;
        if (!ReadFile(ctx, "display resource check", *checkFile, bytes)) return;
        // CheckResource gives one message per broken rule; an empty list means the file keeps
        // every rule.
        const std::vector<std::string> broken = CheckResource(bytes);
        if (broken.empty()) {
            std::printf("ok\n");
            return;
        }
        for (const std::string& line : broken) std::printf("%s\n", line.c_str());
        ctx.Fail("display resource check: " + *checkFile + ": " + Number(broken.size()) + " broken rule(s)");
    });

    auto in = std::make_shared<std::string>();
    auto out = std::make_shared<std::string>();
    auto limit = std::make_shared<unsigned>(0);
    auto* compile =
        resource.add_subcommand("compile", "Write the compiled (downloadable) form of a resource");
    compile->add_option("FILE", *in, "A resource body or compiled file")->required();
    compile->add_option("OUT", *out, "The compiled file to write")->required();
    // The limit is the target model's: there is no controller here to take it from.
    compile
        ->add_option("--limit", *limit,
                     "Size limit in KB of the target model: 128 for the KEST I (1558), 256 for the others")
        ->required()
        ->check(CLI::Range(1, 16384));
    compile->footer(
        "A resource whose body and 16-byte header reach the limit is refused and nothing is written.");
    compile->callback([&ctx, in, out, limit] {
        std::vector<uint8_t> bytes;
        if (!ReadFile(ctx, "display resource compile", *in, bytes)) return;
        // Compile refuses any file that check would reject, and reports only the first broken
        // rule.
        const std::vector<std::string> broken = CheckResource(bytes);
        if (!broken.empty()) return ctx.Fail("display resource compile: " + *in + ": " + broken.front());
        const std::vector<uint8_t> body = BodyOf(bytes);
        // The size counts the header the compiled file will carry. The limit is exclusive: --limit
        // 128 refuses a total of 131072 bytes (128 × 1024) and accepts 131071.
        const size_t size = body.size() + TKDResource::CompiledHeaderSize;
        if (size >= size_t{*limit} * 1024)
            return ctx.Fail("display resource compile: " +
                            MessageLines(CompiledTooLargeMessage(static_cast<uint32_t>(size), *limit)));
        // CompiledFile adds the header to the body; the checksum printed below is the CRC of the
        // body alone, not of the whole written file.
        const std::vector<uint8_t> compiled = TKDResource::CompiledFile(body);
        try {
            // An atomic write, so a failure here does not leave a partly written OUT.
            WriteFileAtomically(*out, std::string(compiled.begin(), compiled.end()));
        } catch (const std::exception& e) {
            return ctx.Fail(std::string("display resource compile: ") + e.what());
        }
        std::printf("%s: %zu bytes, checksum %s\n", out->c_str(), compiled.size(),
                    HexDigits(TCrcCalc::Of(body), 8).c_str());
    });

    auto target = std::make_shared<std::string>();
    auto image = std::make_shared<std::string>();
    // Bank 1 is used only when the target is new, or when its placeholders name no bank and --bank
    // is not given.
    auto bank = std::make_shared<int>(1);
    auto* add = resource.add_subcommand("add-picture", "Convert a PNG picture into a bitmap of a resource");
    add->add_option("FILE", *target, "The resource body to add to (created when missing)")->required();
    add->add_option("IMAGE.png", *image, "The picture; its top-left pixel's colour is transparent")
        ->required();
    auto* bankOption =
        add->add_option("--bank", *bank,
                        "The bank of the resource (0-3), for the references it holds and prints; default: "
                        "the bank its placeholders name, else 1")
            ->check(CLI::Range(0, 3));
    add->footer(
        "The same picture added again gives the bitmap already there. A compiled file is saved as its body.\n"
        "A --bank other than the one the file's placeholders name is refused: saving would move them.");
    add->callback([&ctx, target, image, bank, bankOption] {
        // The picture is checked and decoded before the target is touched, so a bad PNG fails
        // without reading the resource.
        if (!CheckInputFile(ctx, "display resource add-picture", *image)) return;
        std::string error;
        const std::optional<TTrueColourPicture> picture = ReadPng(*image, error);
        if (!picture) return ctx.Fail("display resource add-picture: " + error);
        std::vector<uint8_t> bytes;
        std::error_code exists;
        // The error_code form does not throw; if the check fails, existing is false and the target
        // is treated as a new file.
        const bool existing = std::filesystem::exists(*target, exists);
        if (existing && !ReadFile(ctx, "display resource add-picture", *target, bytes)) return;
        int bankNumber = *bank;
        if (existing) {
            // count() tells a typed --bank from the default, so an explicit 1 can be refused while
            // a defaulted 1 gives way to the file's bank.
            const std::string refusal = TakeBank(bytes, bankOption->count() > 0, bankNumber);
            if (!refusal.empty())
                return ctx.Fail("display resource add-picture: " + *target + ": " + refusal);
        }
        // The bank goes into the top two bits of the reference base, e.g. bank 2 gives 2 << 14 =
        // 0x8000.
        auto res = TKBResource::Empty(*target, static_cast<uint32_t>(bankNumber) << 14);
        if (existing) {
            try {
                // Sections are read from the body only, so a compiled target is loaded as a body
                // and saved back as one.
                TKestDisplayResFileStream stream(BodyOf(bytes));
                res->ReadAllSections(stream);
            } catch (const std::exception& e) {
                return ctx.Fail("display resource add-picture: " + *target + ": " + e.what());
            }
        }
        TKDResBmp* item = nullptr;
        // The bitmap count taken before adding shows whether AddPicture made a new bitmap or
        // returned an identical one already there.
        const int before = res->Bitmaps().Count();
        try {
            item = res->AddPicture(*picture);
        } catch (const std::exception& e) {
            return ctx.Fail("display resource add-picture: " + *image + ": " + e.what());
        }
        std::string saveError;
        // Save reports its messages through this handler, which keeps the last one. The handler is
        // removed right after Save so the lambda's reference to saveError does not outlive the
        // local.
        SetResourceMessageHandler([&](const std::string& m) { saveError = m; });
        const bool saved = res->Save();
        SetResourceMessageHandler(nullptr);
        if (!saved) return ctx.Fail("display resource add-picture: " + MessageLines(saveError));
        // A placeholder takes its colour depth from the bitmap it refers to; a plain bitmap holds
        // its own depth.
        const bool holder = item->Kind() == TKDResItemKind::PlaceHolder;
        const unsigned depth =
            holder ? static_cast<TKDResBmpPlaceHolder*>(item)->Bitmap()->BitsPerPixel : item->BitsPerPixel;
        // The note " (already there)" is added when the bitmap count is unchanged, meaning the
        // same picture was already in the resource.
        std::printf("%s 0x%04X: %u x %u at %u bit(s) per pixel%s\n", holder ? "placeholder" : "bitmap",
                    item->Reference(), item->GetWidth(), item->GetHeight(), depth,
                    res->Bitmaps().Count() == before ? " (already there)" : "");
    });
}

}  // namespace ryvorn::cli
