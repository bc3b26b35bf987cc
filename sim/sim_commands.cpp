// SPDX-License-Identifier: MIT
#include "sim/sim_commands.h"

#include <sstream>

namespace ryvorn::sim {

// The verb is the first word. rest is the remainder of the line, leading space included, and goes
// to ParseFault or the identity parser. Lines with other verbs are split into words, verb
// included, and offered to controller.Command, which gives nullopt when no interface takes them.
std::string RunSimCommand(const std::string& line, SimController& controller, SimFaults& faults) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    std::string rest;
    std::getline(in, rest);
    if (verb == "fault") {
        std::string error;
        const auto f = ParseFault(rest, error);
        if (!f) return "error: " + error;
        faults.Add(*f);
        return "ok";
    }
    if (verb == "clear") {
        faults.Clear();
        return "ok";
    }
    if (verb == "identity") {
        // "identity @UNIT ..." changes one unit; without one, every unit.
        std::istringstream settings(rest);
        std::vector<std::string> items;
        for (std::string s; settings >> s;) items.push_back(s);
        // The controller's mutex is held for the whole change, across all units and settings.
        std::lock_guard lock(controller.Mutex());
        size_t first = 0, last = controller.UnitCount();
        // A lone "@" is not a unit selector; it stays in items as a setting.
        if (!items.empty() && items.front().size() > 1 && items.front()[0] == '@') {
            const auto unit = controller.FindUnit(items.front().substr(1));
            if (!unit) return "error: no controller " + items.front().substr(1);
            first = *unit;
            last = *unit + 1;
            items.erase(items.begin());
        }
        // Settings are applied in order to each selected unit. The first bad one returns an error,
        // and the units and settings applied before it keep their change.
        for (size_t u = first; u < last; ++u)
            for (const std::string& s : items) {
                std::string error;
                if (!ApplyIdentitySetting(controller.Identity(u), s, error)) return "error: " + error;
            }
        return "ok";
    }
    // The controller's counters are reported; the count of all requests comes first.
    if (verb == "stats") {
        return "stats requests=" + std::to_string(controller.RequestsHandled()) + " " +
               controller.RequestCounts();
    }
    Words words;
    std::istringstream all(line);
    for (std::string w; all >> w;) words.push_back(w);
    if (auto answer = controller.Command(words)) return *answer;
    return "error: unknown command: " + verb;
}

}  // namespace ryvorn::sim
