// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "views/scope_channel.h"
#include "views/scope_dsp_filter.h"

namespace ryvorn {

inline constexpr const char* kFilterPanelTitle = "SCOPE FILTER(S)";
inline constexpr const char* kFilterPanelNote = "Filter options is enabled only when 1 channel is active!";
inline constexpr const char* kFilterButton = "Filter";
inline constexpr const char* kClearPreviousFilter = "Clear previous Filter";
inline constexpr const char* kDampingOff = "OFF";
// The filtered channel's default colours (0x00BBGGRR): blue for Dynamic, green for Static.
inline constexpr uint32_t kDynamicFilterColour = 0xFF0000;
inline constexpr uint32_t kStaticFilterColour = 0x008000;

// The settings of the "SCOPE FILTER(S)" panel and their rules, without the widgets.
class TScopeFilterPanel {
  public:
    TScopeFilterPanel();

    int Speed() const { return Speed_; }
    // 1000 or 1600 (anything else is taken as 1600); refills the cutoff list.
    void SetSpeed(int speed);
    TScopeFilterType Type() const { return Type_; }
    // Refills the cutoff list and gives the filtered channel the type's colour.
    void SetType(TScopeFilterType type);

    // The table indexes the cutoff list offers, and the selected position in it.
    const std::vector<int>& Cutoffs() const { return Cutoffs_; }
    int CutoffPosition() const { return CutoffPosition_; }
    void SetCutoffPosition(int position);
    // The cutoff list's texts: "1", "1.4", "2.5", ...
    std::vector<std::string> CutoffTexts() const;
    const TScopeFilterEntry& Entry() const;

    uint32_t Colour() const { return Colour_; }
    void SetColour(uint32_t colour) { Colour_ = colour; }
    bool ClearPrevious() const { return ClearPrevious_; }
    void SetClearPrevious(bool clear) { ClearPrevious_ = clear; }
    // 0 ("OFF") to 7.
    int DampingSetting() const { return Damping_; }
    void SetDampingSetting(int setting);
    // The moving average's frequency as typed; it counts as 0 (off) when it is no integer.
    const std::string& AverageText() const { return AverageText_; }
    void SetAverageText(std::string text) { AverageText_ = std::move(text); }
    int AverageFrequency() const;

    TScopeFilterChain Chain() const;

    // The panel works only while exactly one channel is shown.
    static bool Enabled(int channelCount) { return channelCount == 1; }

  private:
    void FillCutoffs();

    int Speed_ = 1600;
    TScopeFilterType Type_ = TScopeFilterType::Dynamic;
    std::vector<int> Cutoffs_;
    int CutoffPosition_ = 0;
    uint32_t Colour_ = kDynamicFilterColour;
    bool ClearPrevious_ = false;
    int Damping_ = 0;
    std::string AverageText_ = "0";
};

// Where the Filter button puts its output among the channels: keep the first Keep channels
// and write channel Output (Output == Keep: a new channel at the end). With "Clear previous
// Filter" the channels after the second go and the second is reused; without it a new
// channel is added. Keep is -1 when there is no channel (nothing to filter).
struct TFilterOutputPlace {
    int Keep = -1;
    int Output = -1;
};

TFilterOutputPlace PlaceFilterOutput(int channelCount, bool clearPrevious);

// Channel 1's samples through the chain: the same times with the filtered values.
std::vector<TScopeBuffer::TSample> FilterSamples(std::span<const TScopeBuffer::TSample> samples,
                                                 const TScopeFilterChain& chain);

// Puts the filtered channel where PlaceFilterOutput says among the channels (a view's or a
// trace file's) and gives its index; -1, with nothing changed, when there is no channel.
template <class TChannel>
int PlaceFilteredChannel(std::vector<TChannel>& channels, TChannel output, bool clearPrevious) {
    const TFilterOutputPlace place = PlaceFilterOutput(static_cast<int>(channels.size()), clearPrevious);
    if (place.Keep < 0) return -1;
    channels.resize(static_cast<size_t>(place.Keep));
    if (place.Output == place.Keep) {
        channels.push_back(std::move(output));
    } else {
        channels[static_cast<size_t>(place.Output)] = std::move(output);
    }
    return place.Output;
}

// The Filter button's work on the view's channels: channel 1 filtered by the panel's chain
// into the place PlaceFilterOutput gives, with the panel's colour and the entry's name;
// false when there is no channel (nothing changes).
bool ApplyScopeFilter(TScopeChannels& channels, const TScopeFilterPanel& panel);

}  // namespace ryvorn
