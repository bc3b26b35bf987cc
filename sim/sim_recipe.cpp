// SPDX-License-Identifier: MIT
#include "sim/sim_recipe.h"

#include "sim/sim_encryption.h"

namespace ryvorn::sim {

std::optional<Bytes> SimRecipe::Serve(std::span<const uint8_t> r) {
    Bytes reply;
    if (r[1] == 91) {
        reply = Read(r);
    } else if (r[1] == 92) {
        // Only the write travels scrambled; the tool's read, load and save do not.
        Bytes plain(r.begin(), r.end());
        Encryption_.Scramble(plain);
        reply = Write(plain);
    } else {
        if (r.size() < 4) return Bytes{'X'};
        if (r[1] == 93)
            Recipes.Load(r[2], r[3]);
        else
            Recipes.Save(r[2], r[3]);
        return Bytes{'U'};
    }
    if (reply.size() > 2) Encryption_.Scramble(reply);
    return reply;
}

Bytes SimRecipe::Read(std::span<const uint8_t> r) {
    if (r.size() < 6) return Bytes{'X'};
    TByteReader in(r);
    in.Skip(2);
    const uint8_t number = in.U8();
    in.Skip(1);
    const uint16_t index = in.U16BE();
    const Recipe& recipe = Recipes.Working(number);
    if (index >= recipe.size()) return Bytes{'X'};
    Bytes out = Echo(r, 2);
    TByteWriter w(out);
    w.U16BE(static_cast<uint16_t>(recipe.size()));
    w.U8(number);
    w.U8(1);
    w.U16BE(index);
    w.S32BE(recipe[index]);
    return out;
}

Bytes SimRecipe::Write(std::span<const uint8_t> r) {
    if (r.size() != 10) return Bytes{'X'};
    TByteReader in(r);
    in.Skip(2);
    const uint8_t number = in.U8();
    in.Skip(1);
    const uint16_t index = in.U16BE();
    const int32_t value = in.S32BE();
    if (index >= MaxValues) return Bytes{'X'};
    Recipe& recipe = Recipes.Working(number);
    // The tool writes a recipe whole, from its first value on: a shorter recipe written
    // over a longer one leaves none of the old values behind.
    if (index == 0) recipe.clear();
    if (recipe.size() <= index) recipe.resize(index + 1u);
    recipe[index] = value;
    return Bytes{'U'};
}

std::optional<std::string> SimRecipe::Command(const Words& w) {
    // recipe get N
    if (w.empty() || w[0] != "recipe") return std::nullopt;
    int64_t n = 0;
    if (w.size() == 3 && w[1] == "get" && ParseNumber(w[2], n) && n >= 0 && n <= 255) {
        const Recipe& recipe = Recipes.Working(static_cast<uint8_t>(n));
        std::string s = "values " + std::to_string(recipe.size());
        for (int32_t v : recipe) s += " " + std::to_string(v);
        return s;
    }
    return "error: usage: recipe get N";
}

}  // namespace ryvorn::sim
