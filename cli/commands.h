// SPDX-License-Identifier: MIT
#pragma once

namespace CLI {
class App;
}

namespace ryvorn::cli {

struct CliContext;

void AddRawCommand(CLI::App& app, CliContext& ctx);
void AddIdentifyCommand(CLI::App& app, CliContext& ctx);
void AddEthernetCommand(CLI::App& app, CliContext& ctx);
void AddPassphraseCommand(CLI::App& app, CliContext& ctx);
void AddModulesCommands(CLI::App& app);
void AddIoCommand(CLI::App& app, CliContext& ctx);
void AddIndicatorsCommand(CLI::App& app, CliContext& ctx);
void AddRegistersCommand(CLI::App& app, CliContext& ctx);
void AddResultsCommand(CLI::App& app, CliContext& ctx);
void AddClockCommand(CLI::App& app, CliContext& ctx);
void AddDiscoverCommand(CLI::App& app, CliContext& ctx);
void AddMonitorCommand(CLI::App& app, CliContext& ctx);
void AddTasksCommand(CLI::App& app, CliContext& ctx);
void AddLinesCommand(CLI::App& app, CliContext& ctx);
void AddLabelsCommands(CLI::App& app, CliContext& ctx);
void AddLayoutCommands(CLI::App& app, CliContext& ctx);
void AddPortsCommand(CLI::App& app);
void AddSearchCommand(CLI::App& app, CliContext& ctx);
void AddSettingsCommand(CLI::App& app, CliContext& ctx);
void AddProgramCommands(CLI::App& app, CliContext& ctx);
// Firmware image files and packages, and the firmware update.
void AddFirmwareCommands(CLI::App& app, CliContext& ctx);
void AddFirmwareUpdateCommand(CLI::App& firmware, CliContext& ctx);
void AddFirmwareRunCommand(CLI::App& firmware, CliContext& ctx);
// The configuration tree, under the "config" group.
void AddConfigCommands(CLI::App& app, CliContext& ctx);
// The graphic display: resource files, and the controller's display and banks.
void AddDisplayCommands(CLI::App& app, CliContext& ctx);
void AddDisplayResourceFileCommands(CLI::App& resource, CliContext& ctx);
// The sampling scope; the group's subcommands work on trace files.
CLI::App* AddScopeCommand(CLI::App& app, CliContext& ctx);
// The transfers of whole programs and recipes, under the "program" and "recipe" groups.
void AddProgramTransferCommands(CLI::App& program, CLI::App& recipe, CliContext& ctx);
// The "scope" group, made on first use, so that its parts register in any order.
CLI::App& ScopeCommand(CLI::App& app);
// The spectrum and filters of trace files, under "scope".
void AddScopeDspCommands(CLI::App& app, CliContext& ctx);

}  // namespace ryvorn::cli
