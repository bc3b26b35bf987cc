// SPDX-License-Identifier: MIT
#include "builder/translation_hook.h"

#include <mutex>

namespace ryvorn {

namespace {

// TranslateText copies the translator under the lock and calls it outside, so a slow translator
// never holds up SetTextTranslator.
std::mutex TranslatorLock;
TTextTranslator Translator;

}  // namespace

void SetTextTranslator(TTextTranslator translator) {
    std::lock_guard lock(TranslatorLock);
    Translator = std::move(translator);
}

std::string TranslateText(const std::string& text) {
    TTextTranslator translator;
    {
        std::lock_guard lock(TranslatorLock);
        translator = Translator;
    }
    return translator ? translator(text) : text;
}

}  // namespace ryvorn
