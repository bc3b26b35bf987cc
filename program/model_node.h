// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "device/catalogue/module_info.h"

namespace ryvorn {

class TProgramModelBase;

// How the program overview draws a model object.
enum class TNodeShape { Rectangle, RoundRect, Diamond, Ellipse };

// A node colour: an RGB value, or the system's tool-tip (info) background, which only
// the window toolkit knows.
struct TNodeColour {
    TRgbColour Rgb;
    bool InfoBackground = false;

    friend bool operator==(const TNodeColour&, const TNodeColour&) = default;
};

// The node of the program overview that shows one model object. The overview implements
// it; the model only sets what the node shows and tells it which object it stands for
// (null when the object lets go of it).
class TOrgChartNode {
  public:
    virtual void SetText(const std::string& text) = 0;
    virtual void SetShape(TNodeShape shape) = 0;
    virtual void SetColour(const TNodeColour& colour) = 0;
    virtual void SetData(TProgramModelBase* object) = 0;

  protected:
    ~TOrgChartNode() = default;
};

}  // namespace ryvorn
