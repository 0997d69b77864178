#pragma once
// What the window tests share: a fresh start of the program's records with the English program
// texts of the source tree, as the program loads them.

#include <gtest/gtest.h>

#include <string>

#include "core/Texts.h"
#include "core/Z2Dat.h"

namespace z102::uitest {

// Fresh records (defaults), then the English texts; a test fails when they cannot be read.
inline void FreshStartEnglish() {
    core::Z2DatInit();
    core::AllgVar.ProgDir = std::string(Z102_TEXTS_DIR) + "/";
    const core::TextLoadResult texts = core::ReadProgramTexts(1);
    ASSERT_EQ(texts.error, 0);
    core::AllgVar.TxtList = texts.texts;
    core::TxtNachLaden();
}

}  // namespace z102::uitest
