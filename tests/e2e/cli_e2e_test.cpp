// SPDX-License-Identifier: MIT
// ryvorn-cli as a commissioning tool against ryvorn-sim: exit statuses, monitor runs that
// must not pass silently, the frame trace, and writes refused before anything is sent.
#include <gtest/gtest.h>
#include <signal.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "link/dle_frame.h"
#include "tests/support/sim_process.h"

namespace ryvorn::testing {
namespace {

using namespace std::chrono_literals;
using Options = std::vector<std::string>;

// A request counter of the simulator's "stats" line ("requests", "io", ...).
uint64_t SimCount(SimProcess& sim, const std::string& key) {
    // Asks the simulator for its stats line, finds " key=" and parses the digits after the '=',
    // stopping at the next non-digit. For "stats requests=12 io=3" and key "io", at is the index
    // of the space, and at+2+2 lands on '3', giving 3. No reply or a missing key gives UINT64_MAX
    // rather than 0, so a count difference cannot pass by accident.
    const auto line = sim.Query("stats");
    if (!line) return UINT64_MAX;
    const auto at = line->find(" " + key + "=");
    if (at == std::string::npos) return UINT64_MAX;
    return std::stoull(line->substr(at + key.size() + 2));
}

// Just enough of JSON to tell whether a line is one well-formed value.
class JsonCheck {
  public:
    // Valid parses one value, skips trailing blanks and then demands the whole text be used. So
    // "{} {}" fails on the second object, and "" fails because Value finds nothing.
    static bool Valid(const std::string& text) {
        JsonCheck c{text};
        return c.Value() && (c.Blanks(), c.At_ == text.size());
    }

  private:
    // T_ only refers to the text, so the text must outlive the checker; Valid keeps both within
    // one call.
    explicit JsonCheck(const std::string& text) : T_(text) {}
    void Blanks() {
        while (At_ < T_.size() && std::isspace(static_cast<unsigned char>(T_[At_]))) ++At_;
    }
    // Take skips blanks before matching, which is what allows spaces between tokens. Word does not
    // skip them, because Value has already done so.
    bool Take(char c) {
        Blanks();
        if (At_ < T_.size() && T_[At_] == c) return ++At_, true;
        return false;
    }
    // Only the exact letters are compared; what follows is left to the caller. For example,
    // "truex" leaves 'x', which Valid's end check or the following Take rejects.
    bool Word(const char* w) {
        const std::string word(w);
        if (T_.compare(At_, word.size(), word) != 0) return false;
        At_ += word.size();
        return true;
    }
    // Rejects raw control characters and an unterminated string. A backslash just skips the next
    // character without checking the escape, so "x\"y" passes because the escaped quote is stepped
    // over.
    bool String() {
        if (!Take('"')) return false;
        for (; At_ < T_.size(); ++At_) {
            const char c = T_[At_];
            if (c == '"') return ++At_, true;
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c == '\\') ++At_;
        }
        return false;
    }
    // Loose on purpose: accepts any run of digits, '.', 'e', 'E' and signs, then only requires at
    // least one character and a final digit. "-2.5e3" passes, while "-" or a bare "e" fails.
    bool Number() {
        const size_t start = At_;
        if (At_ < T_.size() && T_[At_] == '-') ++At_;
        while (At_ < T_.size() && (std::isdigit(static_cast<unsigned char>(T_[At_])) || T_[At_] == '.' ||
                                   T_[At_] == 'e' || T_[At_] == 'E' || T_[At_] == '+' || T_[At_] == '-')) {
            ++At_;
        }
        // At_ > start is tested first, so T_[At_ - 1] is never read when nothing was consumed.
        return At_ > start && std::isdigit(static_cast<unsigned char>(T_[At_ - 1]));
    }
    // An immediate close is an empty container. Otherwise items are separated by commas and must
    // end with the close. A trailing comma fails: in ["a", ] the item after ',' sees ']', falls to
    // Number and fails.
    template <class Item>
    bool List(char close, Item item) {
        if (Take(close)) return true;
        do {
            if (!item()) return false;
        } while (Take(','));
        return Take(close);
    }
    // Dispatches on the first non-blank character. An object item is a string key, ':' and a
    // value. Anything unrecognised goes to Number, which refuses text without digits.
    bool Value() {
        Blanks();
        if (At_ >= T_.size()) return false;
        switch (T_[At_]) {
            case '{': ++At_; return List('}', [this] { return String() && Take(':') && Value(); });
            case '[': ++At_; return List(']', [this] { return Value(); });
            case '"': return String();
            case 't': return Word("true");
            case 'f': return Word("false");
            case 'n': return Word("null");
            default: return Number();
        }
    }

    const std::string& T_;
    size_t At_ = 0;
};

// The valid line mixes nesting, a negative exponent, an escaped quote, null and true. The bad
// lines cover a trailing comma in an object, a missing colon, an open string, two values, a
// trailing comma in an array, and empty text.
TEST(JsonCheck, TellsWellFormedLinesApart) {
    EXPECT_TRUE(JsonCheck::Valid(R"({"a": [1, -2.5e3, "x\"y"], "b": {"c": null, "d": true}})"));
    for (const char* bad : {R"({"a": 1,})", R"({"a" 1})", R"({"a": "x)", "{} {}", R"(["a", ])", ""}) {
        EXPECT_FALSE(JsonCheck::Valid(bad)) << bad;
    }
}

// Each test gets its own simulator process, and SetUp stops the test at once if it did not come
// up.
struct CliE2E : ::testing::Test {
    SimProcess sim{{}, false};
    void SetUp() override { ASSERT_TRUE(sim.Ready()); }
};

// Status 0 means success, 1 a link or controller failure (no reply), and 2 a usage error. Err is
// only a prefix, checked with rfind(..., 0), which matches only at position 0.
TEST_F(CliE2E, ExitStatusIsZeroOneOrTwoForEveryCommand) {
    const Options udp = sim.UdpOptions();
    const struct {
        Options Arguments;
        int Status;
        const char* Err;  // the start of stderr
    } cases[] = {
        {With(udp, {"identify"}), 0, ""},
        {With({"identify"}, {udp[0], udp[1], udp[2], udp[3]}), 0, ""},  // link options after the subcommand
        {{"format", "dpParamIO", "-12"}, 0, ""},
        {With(sim.SerialOptions(), {"--address", "9", "--timeout", "50", "identify"}), 1,
         "ryvorn-cli: identify: no reply to the id code request"},
        {{"--udp", "127.0.0.2", "--remote-port", "1", "--timeout", "50", "raw", "5D"},
         1,
         "ryvorn-cli: raw: "},
        {{"identfy"}, 2, "ryvorn-cli: unknown subcommand 'identfy' (subcommands: raw, identify, "},
        {With(udp, {"identfy"}), 2, "ryvorn-cli: unknown subcommand 'identfy'"},
        {{}, 2, "ryvorn-cli: no subcommand given (subcommands: raw, "},
        {{"--baud", "fast", "identify"}, 2, "ryvorn-cli: "},
        {With(udp, {"identify", "--colour"}), 2, "ryvorn-cli: "},
        {{"identify"}, 2, "ryvorn-cli: no link: give --serial PATH or --udp IPV4"},
        {With(udp, {"monitor", "scope"}), 2, "ryvorn-cli: monitor: unknown kind 'scope'"},
        {With(udp, {"monitor", "--interval", "-5"}), 2, "ryvorn-cli: "},
        {{"format", "dpParamNothing", "1"}, 2, "ryvorn-cli: format: unknown formatter kind"},
        {{"format", "dpParamIO", "x"}, 2, "ryvorn-cli: format: 'x' is not a 32-bit value"},
    };
    for (const auto& c : cases) {
        std::string line;
        // The argument line is built only so that a failing case shows which command it ran.
        for (const auto& a : c.Arguments) line += a + " ";
        const auto r = RunCli(c.Arguments);
        EXPECT_EQ(r.ExitCode, c.Status) << line << "\n" << r.Err;
        EXPECT_EQ(r.Err.rfind(c.Err, 0), 0u) << line << "\n" << r.Err;
        // Every failure must be reported on exactly one stderr line.
        if (c.Status != 0) {
            EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << "one line: " << line << "\n"
                                                                       << r.Err;
        }
    }
}

// Three ways a controller is never identified: the simulator is silenced, the serial address is
// wrong, or a UDP port has nothing behind it.
TEST_F(CliE2E, MonitorOfAControllerThatNeverAnswersFails) {
    const struct {
        const char* Name;
        Options Link;
        bool Silent;
    } cases[] = {
        {"silence", sim.SerialOptions(), true},
        {"wrong address", With(sim.SerialOptions(), {"--address", "9"}), false},
        {"nothing listening", {"--udp", "127.0.0.2", "--remote-port", "1"}, false},
    };
    for (const auto& c : cases) {
        // Silence comes first and later cases send "clear", so the fault does not carry into them.
        ASSERT_TRUE(sim.Command(c.Silent ? "fault silence *" : "clear"));
        const auto r = RunCli(With(c.Link, {"--timeout", "100", "monitor", "io", "--seconds", "1"}));
        EXPECT_EQ(r.ExitCode, 1) << c.Name << "\n" << r.Out << r.Err;
        EXPECT_EQ(
            r.Err.rfind("ryvorn-cli: monitor: the controller was never identified (System Info Function "
                        "Failed, Communication error",
                        0),
            0u)
            << c.Name << "\n"
            << r.Err;
        unsigned long requests = 0, failures = 0;
        const auto summary = r.Out.find("cycles: ");
        ASSERT_NE(summary, std::string::npos) << c.Name << r.Out;
        // %*u skips the cycle count; both remaining counts must be read, so sscanf must return 2.
        ASSERT_EQ(std::sscanf(r.Out.c_str() + summary, "cycles: %*u requests: %lu failures: %lu", &requests,
                              &failures),
                  2);
        EXPECT_GT(failures, 0u) << c.Name;
        EXPECT_EQ(failures, requests) << c.Name << ": every request failed";
    }
}

TEST_F(CliE2E, MonitorFailsWhenANamedKindNeverAnswers) {
    // An identified controller without a weigher refuses the weigher's requests.
    ASSERT_TRUE(sim.Command("weigher present 0"));
    // io still answers here while weigher does not, so the run fails on the weigher and still
    // prints io results.
    const auto r = RunCli(With(sim.UdpOptions(), {"monitor", "io", "weigher", "--seconds", "1"}));
    EXPECT_EQ(r.ExitCode, 1) << r.Err;
    EXPECT_EQ(r.Err.rfind(
                  "ryvorn-cli: monitor: weigher never answered (Weigher Interface Info Function Failed, ", 0),
              0u)
        << r.Err;
    EXPECT_TRUE(Contains(r.Out, " io: I/O Interface Query ok: "))
        << "the other kinds are watched all the same";
}

TEST_F(CliE2E, MonitorAsksOncePerInterval) {
    // The simulator's io counter is read before and after the run, so only this run's requests are
    // counted. Two seconds at 200 ms gives about ten Queries plus an Info, and the bounds 3 to 25
    // allow for timing.
    const uint64_t before = SimCount(sim, "io");
    const auto r = RunCli(With(sim.UdpOptions(), {"monitor", "io", "--interval", "200", "--seconds", "2"}));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const uint64_t io = SimCount(sim, "io") - before;
    // One Info and about ten Queries; a monitor that keeps its flags raised sends thousands.
    EXPECT_GE(io, 3u) << r.Out;
    EXPECT_LE(io, 25u) << r.Out;
}

TEST_F(CliE2E, MonitorChangesPrintsAValueOnceUntilItChanges) {
    Options argv{CliProgram()};
    for (const auto& o : With(sim.UdpOptions(), {"monitor", "io", "--changes", "--interval", "50"}))
        argv.push_back(o);
    // Runs the monitor as a child process so it can be read line by line and interrupted. argv
    // starts with the program path.
    ChildProcess monitor(argv);
    // The first report prints every value, against which later changes are judged.
    const auto first = monitor.WaitForPart(" io: I/O Interface Query ok: ", 5s);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, "inputs=0500 outputs=0000 markers=1000000000000000");
    // Several intervals pass unchanged (the simulator counts the queries), then one output.
    const uint64_t seen = SimCount(sim, "io");
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Waits until the simulator has counted five more io Queries, capped at 10 s, reading the
    // child's output in 100 ms steps meanwhile.
    while (SimCount(sim, "io") < seen + 5 && std::chrono::steady_clock::now() < deadline) {
        monitor.ReadLine(100ms);
    }
    ASSERT_TRUE(sim.Command("io output 1 1"));
    const auto changed = monitor.WaitForPart(" io: I/O Interface Query ok: ", 5s);
    ASSERT_TRUE(changed);
    // After the output change, the next Query line must carry only outputs=0100.
    EXPECT_EQ(*changed, "outputs=0100") << "only the value that changed, and nothing before it";
    // Ctrl-C ends the run with its summary and the status of the rules.
    ::kill(monitor.Pid(), SIGINT);
    EXPECT_TRUE(monitor.WaitFor("cycles: ", 10s));
    ASSERT_TRUE(monitor.WaitForEnd(10s));
    EXPECT_EQ(monitor.Stop(), 0);
}

TEST_F(CliE2E, MonitorJsonLinesParse) {
    // Eight update lines hold the System probe and both Infos in whatever order they come,
    // and at least one Query of each kind after them.
    const auto r = RunCli(With(sim.UdpOptions(), {"monitor", "io", "indicators", "--json", "--count", "8"}));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    std::istringstream lines(r.Out);
    int updates = 0;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(JsonCheck::Valid(line)) << line;
        if (Contains(line, "\"status\": \"ok\"")) ++updates;
    }
    EXPECT_EQ(updates, 8) << r.Out;
    EXPECT_TRUE(Contains(r.Out,
                         "\"kind\": \"indicators\", \"module\": \"Indicator Interface\", \"function\": "
                         "\"Query\", \"status\": \"ok\", \"values\": {\"1\": \"100\", \"2\": \"20.0\""))
        << r.Out;
    EXPECT_TRUE(Contains(r.Out, "{\"cycles\": ")) << r.Out;
}

TEST_F(CliE2E, IndicatorsAndMonitorShowTheSameText) {
    // Sets indicators 4 and 5 in the simulator so that both commands must render the same unusual
    // values.
    ASSERT_TRUE(sim.Command("indicator 4 5 0 0"));
    ASSERT_TRUE(sim.Command("indicator 5 -7 7 0xC0"));
    const auto list = RunCli(With(sim.UdpOptions(), {"indicators"}));
    // The System probe and the Info may come first: four lines hold a Query.
    const auto monitor = RunCli(With(sim.UdpOptions(), {"monitor", "indicators", "--count", "4"}));
    ASSERT_EQ(monitor.ExitCode, 0) << monitor.Err;
    for (const char* n : {"1", "2", "4", "5"}) {
        // In the list output each indicator reads "Indicator N: text (...)". The text between ": "
        // and " (" must appear as " N=text " in the monitor output.
        const auto at = list.Out.find(std::string("Indicator ") + n + ": ");
        ASSERT_NE(at, std::string::npos);
        const auto from = list.Out.find(": ", at) + 2;
        const auto text = list.Out.substr(from, list.Out.find(" (", from) - from);
        EXPECT_TRUE(Contains(monitor.Out, std::string(" ") + n + "=" + text + " ")) << n << ": " << text;
    }
    // The expected monitor texts for the two indicators set above.
    EXPECT_TRUE(Contains(monitor.Out, " 4=NOT AVAIL 5=uuuuuuuu ")) << monitor.Out;
}

// The expected serial frame for a payload: DLE STX, a 0 byte, the body from EncodeBody with 0, and
// DLE ETX. It is written as upper-case hex bytes separated by single spaces, matching the trace
// format.
std::string FrameHex(std::span<const uint8_t> payload) {
    std::vector<uint8_t> frame{dle::DLE, dle::STX, 0};
    const auto body = dle::EncodeBody(payload, 0);
    frame.insert(frame.end(), body.begin(), body.end());
    frame.insert(frame.end(), {dle::DLE, dle::ETX});
    std::string hex;
    char t[4];
    for (uint8_t b : frame) {
        std::snprintf(t, sizeof t, hex.empty() ? "%02X" : " %02X", b);
        hex += t;
    }
    return hex;
}

// The hex of the trace lines of one direction, concatenated.
std::string Traced(const std::string& err, const std::string& direction) {
    // Keeps only lines whose " tx " or " rx " starts at column 23, right after the timestamp, so
    // the same word elsewhere in a line is ignored. It takes the hex after the four-character
    // marker and joins the lines with spaces.
    std::istringstream lines(err);
    std::string hex;
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find(" " + direction + " ");
        if (at == std::string::npos || at != 23) continue;  // after "2026-03-05T10:11:12.345"
        hex += (hex.empty() ? "" : " ") + line.substr(at + 4);
    }
    return hex;
}

TEST_F(CliE2E, TraceShowsTheFramesAsOnTheWire) {
    auto r = RunCli(With(sim.SerialOptions(), {"--trace", "raw", "5D"}));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    std::vector<uint8_t> reply;
    std::istringstream out(r.Out);
    // The raw reply is printed as hex on stdout; it is parsed back into bytes and reframed for
    // comparison with the rx trace.
    for (unsigned b; out >> std::hex >> b;) reply.push_back(static_cast<uint8_t>(b));
    const uint8_t request[] = {0x5D};
    EXPECT_EQ(Traced(r.Err, "tx"), FrameHex(request)) << r.Err;
    EXPECT_EQ(Traced(r.Err, "rx"), FrameHex(reply)) << r.Err;

    r = RunCli(With(sim.UdpOptions(), {"--trace", "raw", "5D"}));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::string tx = Traced(r.Err, "tx"), rx = Traced(r.Err, "rx");
    // Over UDP no DLE frame is used. 14 characters is five "XX" bytes with four spaces: a 4-byte
    // header plus the one payload byte.
    EXPECT_EQ(tx.size(), 14u) << "a 4-byte header and the payload: " << tx;
    // substr(2) skips the first header byte; the other three header bytes must be 00, followed by
    // 5D.
    EXPECT_EQ(tx.substr(2), " 00 00 00 5D") << tx;
    // Four header bytes take 11 characters ("AA BB CC DD"). What follows must be the stdout hex
    // without its trailing newline.
    EXPECT_EQ(rx.substr(11), " " + r.Out.substr(0, r.Out.size() - 1)) << "the header, then the reply: " << rx;
}

TEST_F(CliE2E, RefusedWritesSendNothing) {
    const Options udp = sim.UdpOptions();
    const struct {
        Options Arguments;
        const char* Err;
    } cases[] = {
        {With(udp, {"passphrase", "abc"}),
         "ryvorn-cli: passphrase: Setting the passphrase makes the controller "
         "clear ALL its programs and recipes. Give --yes"},
        {With(udp, {"ethernet", "--mask", "255.0.255.0"}),
         "ryvorn-cli: ethernet: --mask 255.0.255.0 is not a subnet"},
        {With(udp, {"ethernet", "--ip", "0.0.0.0"}), "ryvorn-cli: ethernet: --ip 0.0.0.0 is no address"},
        {With(udp, {"ethernet", "--ip", "255.255.255.255"}),
         "ryvorn-cli: ethernet: --ip 255.255.255.255 is no"},
        {With(udp, {"ethernet", "--ip", "10.0.0.5", "--mask", "255.255.255.0", "--gateway", "10.0.1.1"}),
         "ryvorn-cli: ethernet: the gateway 10.0.1.1 is outside the subnet 10.0.0.0 mask 255.255.255.0 "
         "(--force"},
        {With(udp, {"registers", "--write", "101=nan"}),
         "ryvorn-cli: registers: 101=nan: not a finite number"},
        {With(udp, {"registers", "--write", "5=-inf"}), "ryvorn-cli: registers: 5=-inf: not a finite number"},
        {With(udp, {"clock", "--set", ""}), "ryvorn-cli: clock: --set takes now"},
        {With(udp, {"raw", std::string(1026, '0')}),
         "ryvorn-cli: raw: the payload has 513 bytes; a request "
         "carries at most 512\n"},
    };
    // The simulator's request counter must not move across all the refused commands. Arguments[4]
    // is the first word after the four UDP option words, used to name the failing case.
    const uint64_t before = SimCount(sim, "requests");
    for (const auto& c : cases) {
        const auto r = RunCli(c.Arguments);
        EXPECT_EQ(r.ExitCode, 2) << c.Arguments[4] << "\n" << r.Err;
        EXPECT_EQ(r.Err.rfind(c.Err, 0), 0u) << r.Err;
    }
    EXPECT_EQ(SimCount(sim, "requests"), before) << "a refused write sends nothing";

    // What the user named is written at once: the gateway with --force, an ISO 8601 time.
    auto r = RunCli(With(udp, {"ethernet", "--ip", "10.0.0.5", "--mask", "255.255.255.0", "--gateway",
                               "10.0.1.1", "--force"}));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_TRUE(Contains(r.Out, "Gateway: 10.0.1.1\n")) << r.Out;
    r = RunCli(With(udp, {"clock", "--set", "2026-03-05T10:11:12"}));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "Clock: 2026-03-05 10:11:12\n");
}

// A device RYVORN_PORTS names is listed under its number beside the ports the platform
// reports, in both forms.
TEST_F(CliE2E, PortsListsANamedPtyUnderItsNumber) {
    // Element 1 of the serial options is the pty path, which RYVORN_PORTS maps to port 250.
    const std::string pty = sim.SerialOptions()[1];
    const std::vector<std::string> environment{"RYVORN_PORTS=250=" + pty};
    auto r = testing::Run({CliProgram(), "ports", "--json"}, 20s, environment);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_TRUE(JsonCheck::Valid(r.Out)) << r.Out;
    // The JSON entry lists the pty as device, description and friendly name, with no USB data and
    // controller false.
    const std::string entry = R"x({"port": 250, "name": "COM250", "device": ")x" + pty +
                              R"x(", "description": ")x" + pty + R"x(", "friendly_name": ")x" + pty +
                              R"x( (COM250)", "usb": null, "controller": false})x";
    EXPECT_NE(r.Out.find(entry), std::string::npos) << r.Out;

    r = testing::Run({CliProgram(), "ports"}, 20s, environment);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // The text form lists the named port as COM250, two spaces, then the device path.
    EXPECT_NE(r.Out.find("COM250  " + pty), std::string::npos) << r.Out;
}

// The settings as the desktop application reads them from RYVORN_HOME's Config.ini:
// defaults filled in, a bad value replaced, the project data directory of the UDP port;
// nothing is created where there is no file.
TEST(CliSettings, ShowsTheSettingsFileWithItsDefaults) {
    // mkdtemp replaces the XXXXXX in place, which is why it is given home.data(). It returns null
    // if it cannot create the directory.
    std::string home = (std::filesystem::temp_directory_path() / "ryvorn-settings-XXXXXX").string();
    ASSERT_NE(::mkdtemp(home.data()), nullptr);
    std::filesystem::create_directories(home + "/Config");
    // The file sets remote port 7000, an out-of-range Serial Address of 300 and a Device Count of
    // 2 with only Device 1 present.
    std::ofstream(home + "/Config/Config.ini")
        << "[udp communication]\nremote port = 7000\n[Protocol common]\nCommunication layer=1\n"
           "[Devices]\nSerial Address=300\n[Firmware-update]\nDevice Count=2\nDevice 1=A\n";
    auto r = testing::Run({CliProgram(), "settings", "show", "--json"}, 20s, {"RYVORN_HOME=" + home});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_TRUE(JsonCheck::Valid(r.Out)) << r.Out;
    // The project data directory is named after remote port 7000.
    EXPECT_NE(r.Out.find(R"("exists": true, "device_address": 167838209, "project_data_directory": ")" +
                         home + R"(/Program Data_7000/")"),
              std::string::npos)
        << r.Out;
    // The Serial Address of 300 is shown as "0", and the missing IP Address is filled with its
    // default.
    EXPECT_NE(r.Out.find(R"("Devices": {"Serial Address": "0", "IP Address": "10.1.2.1"})"),
              std::string::npos)
        << r.Out;
    // The missing Device 2 is reported on stderr, but the exit status stays 0.
    EXPECT_EQ(r.Err, "ryvorn-cli: Error reading device config, device 2 not found\n");

    // A home with no config prints the defaults, including remote port 6768, and must not create
    // the directory.
    r = testing::Run({CliProgram(), "settings", "show"}, 20s, {"RYVORN_HOME=" + home + "/none"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Out.find("(missing: defaults)\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("\n[UDP Communication]\nRemote port=6768\nLocal port=0\n"), std::string::npos)
        << r.Out;
    EXPECT_FALSE(std::filesystem::exists(home + "/none"));
    std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace ryvorn::testing
