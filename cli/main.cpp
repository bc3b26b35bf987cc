// SPDX-License-Identifier: MIT
// ryvorn-cli: the tool's capabilities from a shell.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <exception>

#include "base/error_log.h"
#include "base/ipv4_text.h"
#include "base/number_format.h"
#include "base/program_directory.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "link/comport.h"

using namespace ryvorn::cli;

namespace {

// The global options that take a value, so that the words after them are not taken for
// the subcommand.
bool TakesValue(const std::string& option) {
    for (const char* o : {"--serial", "--baud", "--udp", "--remote-port", "--local-port", "--address",
                          "--timeout", "--passphrase", "--decimal-separator", "--list-separator"}) {
        if (option == o) return true;
    }
    return false;
}

// The first word that is neither an option nor an option's value: what the user meant as
// the subcommand; empty when there is none.
std::string SubcommandWord(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--") return i + 1 < argc ? argv[i + 1] : "";
        if (word.empty() || word[0] != '-') return word;
        if (word.find('=') == std::string::npos && TakesValue(word)) ++i;
    }
    return {};
}

// A baud rate the serial ports cannot be set to is a usage error, found before any port
// is opened.
std::string BaudrateProblem(const std::string& text) {
    const std::vector<uint32_t>& rates = ryvorn::SupportedBaudrates();
    std::string list;
    for (uint32_t rate : rates) {
        if (std::to_string(rate) == text) return {};
        list += (list.empty() ? "" : ", ") + std::to_string(rate);
    }
    return "baud rate " + text + " is not supported (" + list + ")";
}

// The controller's address on Ethernet is a dotted IPv4 address: host names are not
// looked up.
std::string Ipv4Problem(const std::string& text) {
    return ryvorn::ParseIpv4(text) ? "" : "not an IPv4 address: " + text;
}

std::string SubcommandNames(const CLI::App& app) {
    std::string names;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
        names += (names.empty() ? "" : ", ") + sub->get_name();
    }
    return names;
}

// A parse error as one line: what CLI11 says, with its line breaks folded, and where the
// user can look; a mistyped or missing subcommand names the known ones.
std::string UsageLine(const CLI::App& app, const CLI::ParseError& e, int argc, char** argv) {
    bool inSubcommand = false;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
        inSubcommand = inSubcommand || sub->parsed();
    }
    if (!inSubcommand) {
        const std::string word = SubcommandWord(argc, argv);
        if (word.empty()) return "no subcommand given (subcommands: " + SubcommandNames(app) + ")";
        bool known = false;
        for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
            known = known || sub->check_name(word);
        }
        if (!known) return "unknown subcommand '" + word + "' (subcommands: " + SubcommandNames(app) + ")";
    }
    std::string text = e.what();
    for (char& c : text) {
        if (c == '\n') c = ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text + " (see --help)";
}

}  // namespace

int main(int argc, char** argv) {
    ryvorn::InstallDir(ryvorn::ExecutableDirectory());
    CLI::App app{"Ry Vorn II command line: engineering and service of weighing and batching controllers"};
    app.set_version_flag("--version", std::string("ryvorn-cli ") + RYVORN_VERSION);
    app.require_subcommand(1);
    // Link options after the subcommand are taken as if given before it.
    app.fallthrough();
    CliContext ctx;
    auto& s = ctx.Settings;

    auto* link = "Link";
    app.add_option_function<std::string>(
           "--serial", [&](const std::string& p) { s.SerialPath = p, ctx.SerialGiven = true; },
           "Serial device of the controller (a tty or pty)")
        ->group(link);
    app.add_option("--baud", s.Baudrate, "Serial baud rate")
        ->default_val(57600)
        ->check(BaudrateProblem, "BAUD")
        ->group(link);
    app.add_option_function<std::string>(
           "--udp", [&](const std::string& h) { s.UdpHost = h, ctx.UdpGiven = true; },
           "IPv4 address of the controller on Ethernet")
        ->check(Ipv4Problem, "IPV4")
        ->group(link);
    app.add_option("--remote-port", s.RemotePort, "UDP port of the controller")
        ->default_val(6768)
        ->group(link);
    app.add_option("--local-port", s.LocalPort, "Local UDP port (0: any free port)")
        ->default_val(0)
        ->group(link);
    app.add_option("--address", s.BusAddress, "Serial bus address of the controller")
        ->default_val(0)
        ->check(CLI::Range(0, 255))
        ->group(link);
    app.add_option("--timeout", s.Timeout,
                   "Request time-out in ms (default: 200 serial, 1000 UDP; the identification requests "
                   "always wait 500 ms)")
        ->check(CLI::Range(1, 65535))
        ->group(link);

    app.add_option("--passphrase", ctx.Passphrase,
                   "The controller's passphrase (up to 8 characters): scrambles program and recipe transfers")
        ->check([](const std::string& p) { return p.size() > 8 ? "more than eight characters" : ""; })
        ->group(link);

    // The configuration files' number and record format; the list separator defaults to ','
    // and to ';' with a decimal ',' (so that the two never meet in one record).
    const auto oneCharacter = [](const std::string& c) {
        return std::string(c.size() == 1 ? "" : "must be one character");
    };
    app.add_option_function<std::string>(
           "--decimal-separator",
           [](const std::string& c) {
               ryvorn::TConfigFormat::SetDecimalSeparator(c[0]);
               if (c[0] == ',') ryvorn::TConfigFormat::SetListSeparator(';');
           },
           "Decimal separator of configuration values and files (default '.')")
        ->check(oneCharacter)
        ->group("Format");
    // Taken after the decimal separator, which chooses the list separator's default.
    app.add_option_function<std::string>(
           "--list-separator", [](const std::string& c) { ryvorn::TConfigFormat::SetListSeparator(c[0]); },
           "Field separator of CSV value files (default ',', or ';' with a decimal ',')")
        ->check(oneCharacter)
        ->group("Format");

    app.add_flag("--trace", ctx.Trace, "Show every frame sent and received on stderr, in hexadecimal");
    app.add_flag("--yes", ctx.Yes,
                 "Go on without asking when a command's side effect destroys data (a passphrase change "
                 "clears every program and recipe)");
    app.footer(
        "Exit status: 0 success, 1 the operation failed (controller, link, file), 2 usage error.\n"
        "Example: ryvorn-cli --udp 192.168.0.100 identify");

    AddRawCommand(app, ctx);
    AddIdentifyCommand(app, ctx);
    AddEthernetCommand(app, ctx);
    AddPassphraseCommand(app, ctx);
    AddModulesCommands(app);
    AddIoCommand(app, ctx);
    AddIndicatorsCommand(app, ctx);
    AddRegistersCommand(app, ctx);
    AddResultsCommand(app, ctx);
    AddClockCommand(app, ctx);
    AddDiscoverCommand(app, ctx);
    AddMonitorCommand(app, ctx);
    AddTasksCommand(app, ctx);
    AddLinesCommand(app, ctx);
    AddLabelsCommands(app, ctx);
    AddLayoutCommands(app, ctx);
    AddPortsCommand(app);
    AddSearchCommand(app, ctx);
    AddSettingsCommand(app, ctx);
    AddProgramCommands(app, ctx);
    AddFirmwareCommands(app, ctx);
    AddConfigCommands(app, ctx);
    AddDisplayCommands(app, ctx);
    AddScopeCommand(app, ctx);
    AddScopeDspCommands(app, ctx);

    // The update window's parameter lines "-C" and "-R" read as options to the parser: after
    // "firmware run" everything is a parameter line.
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 1; i < args.size(); ++i)
        if (args[i] == "run" && args[i - 1] == "firmware") {
            args.insert(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, "--");
            break;
        }
    std::reverse(args.begin(), args.end());  // CLI11 takes them last first

    try {
        app.parse(args);
    } catch (const CLI::Success& e) {
        return app.exit(e);  // --help, --version
    } catch (const CLI::RuntimeError& e) {
        return e.get_exit_code();  // a command that already said why it failed
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "ryvorn-cli: %s\n", UsageLine(app, e, argc, argv).c_str());
        return 2;
    } catch (const std::exception& e) {
        // Whatever a command did not turn into its own failure line (a file the system
        // refused to read, memory) ends the program with a reason, never an abort.
        std::fprintf(stderr, "ryvorn-cli: %s\n", e.what());
        return 1;
    }
    return ctx.ExitCode;
}
