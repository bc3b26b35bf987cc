// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <string>

#include "config/config_tree.h"
#include "sim/sim_module_base.h"

namespace ryvorn::sim {

// The configuration tree (interface 180): the controller describes its nodes and
// properties one at a time, answers reads with a status byte and the value (IP addresses
// byte-reversed, live numbers moving on every read) and takes writes in both forms.
class SimConfig : public SimModule {
  public:
    // The built-in tree, with a property of every kind.
    SimConfig();

    bool Accepts(std::span<const uint8_t> r) const override { return !r.empty() && r[0] == 180; }
    std::optional<Bytes> Handle(std::span<const uint8_t> r) override;
    // config on|off | config hold on|off (live values stop moving, or move again) |
    // config set NAME TEXT | config get NAME | config status NAME N |
    // config refuse NAME MESSAGE | config drop read|write NAME N | config restructure NAME
    // (a write of NAME adds the node "Extra" to the root, or takes it away again).
    std::optional<std::string> Command(const Words& w) override;

    // Serves the tree of a description file instead; false with the file's message.
    bool Load(const std::string& fileName, std::string& error);
    static void BuildDefaultTree(TConfigTree& tree);

    bool Available = true;
    bool HoldLive = false;
    TConfigTree Tree;

  private:
    struct Faults {
        int DropReads = 0;
        int DropWrites = 0;
        std::string Refusal;  // the next write's
    };
    std::optional<Bytes> DescribeNode(std::span<const uint8_t> r);
    std::optional<Bytes> DescribeProperty(std::span<const uint8_t> r);
    std::optional<Bytes> Read(std::span<const uint8_t> r);
    std::optional<Bytes> Write(std::span<const uint8_t> r);
    TConfigNode* NodeAt(std::span<const uint8_t> path);
    TConfigNodeProperty* PropertyAt(std::span<const uint8_t> path);
    void Restructure();

    std::map<std::string, Faults> Faults_;  // by full name in lower case
    std::string RestructureOn_;             // full name, lower case
};

}  // namespace ryvorn::sim
