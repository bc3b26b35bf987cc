// SPDX-License-Identifier: MIT
#include "cli/module_report.h"

#include "cli/cli_context.h"
#include "device/modules/presence_module.h"

namespace ryvorn::cli {

bool RunOperation(CliContext& ctx, const std::string& command, TOxModule& module,
                  const std::function<bool()>& operation) {
    // The function code comes with OnUpdate, as it does to the main window.
    // The handler the caller had (a job's watch) comes back afterwards.
    uint8_t function = 0;
    TOxModule::UpdateHandler previous = std::move(module.OnUpdate);
    module.OnUpdate = [&function](TOxModule&, uint8_t code) { function = code; };
    operation();
    module.OnUpdate = std::move(previous);
    if (module.Status() == TOxModuleStatus::Ok) return true;
    ctx.Fail(command + ": " + module.LastFailureReport(function));
    return false;
}

bool RequirePresent(CliContext& ctx, const std::string& command, TOxPresenceModule& module,
                    const std::string& interfaceName) {
    if (!RunOperation(ctx, command, module, &TOxPresenceModule::Presence)) return false;
    if (module.Present()) return true;
    ctx.Fail(command + ": the controller has no " + interfaceName + " interface");
    return false;
}

}  // namespace ryvorn::cli
