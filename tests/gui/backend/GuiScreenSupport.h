// Helpers of the GUI screens drawn on the headless device (tests and the paint benchmark): a
// data class whose text is kept in the GUI file, and pictures written as TGA files.
#pragma once

#include "gui/core/Data.h"

#include <string>
#include <vector>

namespace kvtest
{
// A text kept in the file ("Text").
class LabelData : public vesk::quil::Data
{
    QUIL_CLASS(LabelData)

    ~LabelData() override;
    bool describe(vesk::quil::System* owner, vesk::quil::Stream* s) override;
    char16_t getChar(vesk::quil::System* owner, int index) override;

    char* text = nullptr;
};

// An uncompressed 32-bit TGA picture of the colours (0xAARRGGBB), rows from the top.
std::string tgaPicture(int width, int height, const std::vector<vesk::quil::u32>& argb);
} // namespace kvtest
