// SPDX-License-Identifier: MIT
#include "device/modules/indicator_text.h"

#include <gtest/gtest.h>

namespace ryvorn {
namespace {

TEST(IndicatorText, ShowsTheReadingThePageShows) {
    const struct {
        TIndicatorEntry entry;
        int width;
        const char* text;
    } cases[] = {
        {{12345, 2, 0x80}, 9, "    12.35"},  // 1234.5 rounded away from zero
        {{12345, 7, 0x80}, 9, "    12345"},  // 7 decimals: the plain value
        {{1000, 0, 0x90}, 0, "100"},         // the other flag bits change nothing
        {{-12345, 2, 0x90}, 0, "-12.35"},
        {{-5, 0, 0x80}, 0, "-1"},  // -0.5 away from zero
        {{5, 0, 0x00}, 0, "NOT AVAIL"},
        {{-7, 7, 0x40}, 0, "NOT AVAIL"},  // out of range but not available
        {{-7, 7, 0xC0}, 0, "uuuuuuuu"},
        {{0, 3, 0xC0}, 9, "oooooooo"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IndicatorText(c.entry, c.width), c.text)
            << c.entry.Value << " decimals " << int(c.entry.Decimals) << " flags " << int(c.entry.Flags);
    }
    EXPECT_EQ(IndicatorText({-12345, 2, 0x80}, 0, ','), "-12,35");
}

}  // namespace
}  // namespace ryvorn
