// SPDX-License-Identifier: MIT
#include "views/scope_dsp_panel.h"

#include <algorithm>
#include <charconv>

namespace ryvorn {

// Fills the cutoff list at once, for the default Dynamic type at 1600 samples per second, so
// Entry() has an index to read before any setter runs.
TScopeFilterPanel::TScopeFilterPanel() { FillCutoffs(); }

void TScopeFilterPanel::SetSpeed(int speed) {
    Speed_ = speed == 1000 ? 1000 : 1600;
    FillCutoffs();
}

void TScopeFilterPanel::SetType(TScopeFilterType type) {
    Type_ = type;
    // The type's colour replaces any colour given through SetColour, so a custom colour has to be
    // set after the type.
    Colour_ = type == TScopeFilterType::Dynamic ? kDynamicFilterColour : kStaticFilterColour;
    FillCutoffs();
}

void TScopeFilterPanel::FillCutoffs() {
    Cutoffs_ = ScopeFilterChoices(Type_, Speed_);
    // Every type and speed has the same cutoffs, so the position still means a cutoff.
    if (CutoffPosition_ < 0 || CutoffPosition_ >= static_cast<int>(Cutoffs_.size())) CutoffPosition_ = 0;
}

void TScopeFilterPanel::SetCutoffPosition(int position) {
    // Out-of-range positions are pulled to the ends: with eight cutoffs, 9 becomes 7 and -2
    // becomes 0.
    CutoffPosition_ = std::clamp(position, 0, static_cast<int>(Cutoffs_.size()) - 1);
}

std::vector<std::string> TScopeFilterPanel::CutoffTexts() const {
    std::vector<std::string> texts;
    for (int i : Cutoffs_) {
        char text[32];
        const auto result =
            std::to_chars(text, text + sizeof text, ScopeFilterTable()[static_cast<size_t>(i)].Cutoff);
        texts.emplace_back(text, result.ptr);
    }
    return texts;
}

const TScopeFilterEntry& TScopeFilterPanel::Entry() const {
    return ScopeFilterTable()[static_cast<size_t>(Cutoffs_[static_cast<size_t>(CutoffPosition_)])];
}

// A negative setting becomes 0 (OFF) and anything above kMaxDamping becomes kMaxDamping.
void TScopeFilterPanel::SetDampingSetting(int setting) { Damping_ = std::clamp(setting, 0, kMaxDamping); }

int TScopeFilterPanel::AverageFrequency() const {
    int value = 0;
    const char* first = AverageText_.data();
    const char* last = first + AverageText_.size();
    // std::from_chars skips no spaces and the whole text must be consumed: "50" gives 50, while
    // "", " 50" or "50Hz" give 0.
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc{} && end == last ? value : 0;
}

TScopeFilterChain TScopeFilterPanel::Chain() const { return {Entry(), AverageFrequency(), Damping_}; }

TFilterOutputPlace PlaceFilterOutput(int channelCount, bool clearPrevious) {
    // Three channels give {3, 3} without clearing, which adds a fourth channel, and {2, 1} with
    // it, which drops the third and overwrites the second; one channel gives {1, 1} either way.
    if (channelCount <= 0) return {};
    if (!clearPrevious) return {channelCount, channelCount};
    if (channelCount >= 2) return {2, 1};
    return {channelCount, channelCount};
}

std::vector<TScopeBuffer::TSample> FilterSamples(std::span<const TScopeBuffer::TSample> samples,
                                                 const TScopeFilterChain& chain) {
    std::vector<int32_t> values;
    values.reserve(samples.size());
    for (const auto& s : samples) values.push_back(s.Value);
    const std::vector<int32_t> filtered = RunScopeFilterChain(values, chain);
    std::vector<TScopeBuffer::TSample> output;
    output.reserve(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) output.push_back({samples[i].Time, filtered[i]});
    return output;
}

bool ApplyScopeFilter(TScopeChannels& channels, const TScopeFilterPanel& panel) {
    if (channels.Items.empty()) return false;
    TScopeChannel output;
    output.Description = panel.Entry().Name;
    output.Color = panel.Colour();
    // Only the first channel is filtered, whichever channel is active.
    for (const auto& s : FilterSamples(channels.Items.front().Buffer.Samples(), panel.Chain())) {
        output.Append(s.Time, s.Value);
    }
    PlaceFilteredChannel(channels.Items, std::move(output), panel.ClearPrevious());
    // Clearing drops the channels after the second, which may have held the active one.
    channels.Active = std::min(channels.Active, channels.Items.size() - 1);
    return true;
}

}  // namespace ryvorn
