// SPDX-License-Identifier: MIT
#include "device/catalogue/module_catalogue_dump.h"

#include <algorithm>
#include <string_view>

#include "device/catalogue/module_catalogue.h"
#include "device/json_text.h"

namespace ryvorn {

namespace {

// Wraps the text in double quotes and doubles each quote inside it, so a comma or quote in a name
// stays within one CSV field; for example ab"c becomes "ab""c".
std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string Flag(bool flag) { return flag ? "1" : "0"; }

// Pads with spaces on the right up to width; text already at or past width comes back unchanged,
// never cut.
std::string PaddedRight(std::string_view text, std::size_t width) {
    std::string padded(text);
    if (padded.size() < width) padded.append(width - padded.size(), ' ');
    return padded;
}

// Right-aligns by padding with spaces on the left; for example "7" at width 2 becomes " 7", while
// "78" is returned as it is.
std::string PaddedLeft(const std::string& text, std::size_t width) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::string JsonFlag(bool flag) { return flag ? "true" : "false"; }

}  // namespace

// Emits one row per parameter rather than per module, so a module with ParamCount 0 would produce
// no row at all.
std::string ModuleCatalogueCsv() {
    std::string csv =
        "id,short_name,caption,param_count,index,name,type,min,max,default,decimals,text_width,formatter,"
        "recipe_slot,pick_list,option,register,colour,key\n";
    for (const TModuleInfo& module : ModuleDefinitionTable()) {
        // The module's four leading columns are built once and repeated as the prefix of each of
        // its parameter rows.
        const std::string moduleColumns = std::to_string(module.ModuleId) + "," + Quoted(module.ShortName) +
                                          "," + Quoted(module.Caption) + "," +
                                          std::to_string(module.ParamCount);
        // Only the first ParamCount entries are written, so the unnamed entries past the module's
        // count never reach the output.
        for (std::size_t i = 0; i < module.ParamCount; ++i) {
            const TModuleParamInfo& p = module.Params[i];
            csv += moduleColumns;
            csv += "," + std::to_string(i);
            csv += "," + Quoted(p.Name);
            csv += "," + Quoted(p.TypeLetter);
            csv += "," + std::to_string(p.Minimum);
            csv += "," + std::to_string(p.Maximum);
            csv += "," + std::to_string(p.Default);
            csv += "," + std::to_string(p.Decimals);
            csv += "," + std::to_string(p.TextWidth);
            csv += "," + std::string(FormatterKindName(p.Formatter));
            csv += "," + std::to_string(p.RecipeSlot);
            csv += "," + Flag(p.PickList);
            csv += "," + Flag(p.Option);
            csv += "," + Flag(p.Register);
            // The colour holds commas, so it is wrapped in quotes to stay one field; green comes
            // out as "0,128,0".
            csv += ",\"" + std::to_string(p.TextColour.R) + "," + std::to_string(p.TextColour.G) + "," +
                   std::to_string(p.TextColour.B) + "\"";
            csv += "," + Flag(p.Key);
            csv += '\n';
        }
    }
    return csv;
}

// Each array element after the first is preceded by a comma, so neither array ends with a trailing
// comma.
std::string ModuleCatalogueJson() {
    std::string json = "[\n";
    bool firstModule = true;
    for (const TModuleInfo& module : ModuleDefinitionTable()) {
        json += firstModule ? "" : ",\n";
        firstModule = false;
        json += "  {\"id\": " + std::to_string(module.ModuleId) +
                ", \"short_name\": " + JsonText(module.ShortName) +
                ", \"caption\": " + JsonText(module.Caption) +
                ", \"param_count\": " + std::to_string(module.ParamCount) + ", \"params\": [";
        for (std::size_t i = 0; i < module.ParamCount; ++i) {
            const TModuleParamInfo& p = module.Params[i];
            // The first parameter opens on a new line without a comma; a module with no parameters
            // would come out as "params": [ followed by a line holding only ]}.
            json += i == 0 ? "\n" : ",\n";
            json += "    {\"index\": " + std::to_string(i) + ", \"name\": " + JsonText(p.Name) +
                    ", \"type\": " + JsonText(p.TypeLetter) + ", \"min\": " + std::to_string(p.Minimum) +
                    ", \"max\": " + std::to_string(p.Maximum) +
                    ", \"default\": " + std::to_string(p.Default) +
                    ", \"decimals\": " + std::to_string(p.Decimals) +
                    ", \"text_width\": " + std::to_string(p.TextWidth) +
                    ", \"formatter\": " + JsonText(FormatterKindName(p.Formatter)) +
                    ", \"recipe_slot\": " + std::to_string(p.RecipeSlot) +
                    ", \"pick_list\": " + JsonFlag(p.PickList) + ", \"option\": " + JsonFlag(p.Option) +
                    ", \"register\": " + JsonFlag(p.Register) + ", \"colour\": [" +
                    std::to_string(p.TextColour.R) + ", " + std::to_string(p.TextColour.G) + ", " +
                    std::to_string(p.TextColour.B) + "], \"key\": " + JsonFlag(p.Key) + "}";
        }
        // Closes the parameter array and the module object on their own indented line.
        json += "\n  ]}";
    }
    json += "\n]\n";
    return json;
}

// Makes two passes: the first finds the widest short name and caption, and the second pads each
// row to those widths so the columns line up.
std::string ModuleCatalogueList() {
    const auto table = ModuleDefinitionTable();
    std::size_t nameWidth = 0;
    std::size_t captionWidth = 0;
    for (const TModuleInfo& module : table) {
        // Widths are counted in bytes, which is one per character for the 8-bit texts.
        nameWidth = std::max(nameWidth, module.ShortName.size());
        captionWidth = std::max(captionWidth, module.Caption.size());
    }
    std::string list;
    for (const TModuleInfo& module : table) {
        // Ids and counts are right-aligned to width 2, since ids run 0 to 78 and counts go no
        // higher than 32.
        list += PaddedLeft(std::to_string(module.ModuleId), 2) + "  " +
                PaddedRight(module.ShortName, nameWidth) + "  " + PaddedRight(module.Caption, captionWidth) +
                "  " + PaddedLeft(std::to_string(module.ParamCount), 2) + '\n';
    }
    return list;
}

}  // namespace ryvorn
