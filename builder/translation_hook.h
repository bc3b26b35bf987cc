// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>

namespace ryvorn {

// Every text compiled into a screen passes through the translation table, which may
// replace it by a key. Until a table is installed, texts pass unchanged.
using TTextTranslator = std::function<std::string(const std::string&)>;

void SetTextTranslator(TTextTranslator translator);
std::string TranslateText(const std::string& text);

}  // namespace ryvorn
