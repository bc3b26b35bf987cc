// SPDX-License-Identifier: MIT
// The "settings show" subcommand: the application's settings as the desktop application
// reads them from Config.ini (in the Config directory beside the program, or under
// RYVORN_HOME), defaults filled in. Needs no controller, and creates nothing.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/directories.h"
#include "app/main_config.h"
#include "base/ini_file.h"
#include "base/program_directory.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/field_output.h"
#include "device/json_text.h"

namespace ryvorn::cli {

namespace {

// Every section as written, with its keys and values, as JSON objects in file order.
std::string SectionsJson(const TIniFile& ini) {
    std::vector<OutputField> sections;
    for (const std::string& section : ini.ReadSections()) {
        std::vector<OutputField> keys;
        for (const std::string& key : ini.ReadSection(section)) {
            // Values are kept as text, so a number in the file appears as a JSON string.
            keys.emplace_back("", key, ini.ReadString(section, key, ""));
        }
        // Each section's keys become a nested object, inserted as raw JSON under the section's
        // name.
        sections.emplace_back("", section, "", JsonObject(keys));
    }
    return JsonObject(sections);
}

void Show(CliContext& ctx, bool json) {
    const TDirectories directories(ExecutableDirectory());
    const std::string file = directories.ConfigFile();
    TMainConfig config;
    // Messages from reading the configuration go to stderr with the program's prefix, so stdout
    // carries only the settings.
    config.OnMessage = [](const std::string& message) {
        std::fprintf(stderr, "ryvorn-cli: %s\n", message.c_str());
    };
    TIniFile read;
    std::error_code ec;
    // The error_code form does not throw. A path that cannot be checked is treated like a missing
    // file, and the settings are then all defaults.
    const bool exists = std::filesystem::exists(file, ec);
    if (exists) {
        try {
            read.LoadFromFile(file);
        } catch (const std::exception& e) {
            // A file that exists but fails to load fails the command with the loader's message,
            // and nothing is printed.
            ctx.Fail(e.what());
            return;
        }
    }
    // Reading runs even from an empty ini, so every setting is filled with its default.
    config.ReadFrom(read, file);
    TIniFile effective;
    // The printed settings are what the configuration holds after reading, written to an in-memory
    // ini. Out-of-range values therefore show as their defaults, and nothing is written to disk.
    config.WriteTo(effective);

    const std::string dataDirectory = directories.ProjectDataDirectory(config);
    if (json) {
        PrintFields({{"", "file", file},
                     {"", "exists", "", exists ? "true" : "false"},
                     {"", "device_address", "", std::to_string(config.DeviceAddress())},
                     {"", "project_data_directory", dataDirectory},
                     {"", "settings", "", SectionsJson(effective)}},
                    true);
        return;
    }
    // The header lines start with ';', so the printed text stays in the ini file's form.
    std::printf("; %s%s\n; project data: %s\n", file.c_str(), exists ? "" : " (missing: defaults)",
                dataDirectory.c_str());
    std::fputs(effective.SaveToText().c_str(), stdout);
}

}  // namespace

void AddSettingsCommand(CLI::App& app, CliContext& ctx) {
    auto* settings = app.add_subcommand("settings", "The application's settings (Config.ini)");
    // "settings" alone is an error: exactly one subcommand, currently only "show", must follow it.
    settings->require_subcommand(1);
    auto json = std::make_shared<bool>(false);
    auto* show = settings->add_subcommand("show", "Print the settings with every default filled in");
    show->footer(
        "Reads Config/Config.ini beside the program (RYVORN_HOME replaces the program's\n"
        "directory) as the desktop application does: values out of range read as their\n"
        "defaults, and a missing file as all defaults. Prints the settings in the file's form,\n"
        "or with --json one object: file, exists, device_address (of the current layer),\n"
        "project_data_directory and settings (section -> key -> value text).");
    show->add_flag("--json", *json, "Print one JSON object");
    show->callback([&ctx, json] { Show(ctx, *json); });
}

}  // namespace ryvorn::cli
