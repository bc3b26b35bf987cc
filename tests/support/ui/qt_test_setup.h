// SPDX-License-Identifier: MIT
#pragma once

// The look every test and screenshot of the windows shares.
namespace ryvorn::qttest {

// Before the QApplication: the offscreen platform, unless QT_QPA_PLATFORM names one
// (the screenshots run on an X server).
void UseOffscreenUnlessSet();
// After it: the Fusion style and a fixed font, so sizes and pictures do not depend on
// the desktop's settings.
void UseFixedLook();

}  // namespace ryvorn::qttest
