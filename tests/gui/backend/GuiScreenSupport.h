// Helpers of the GUI screens drawn on the headless device (tests and the paint benchmark): a
// data class whose text is kept in the GUI file, pictures written as TGA files, the sample
// fonts and compiled screens put into a program folder.
#pragma once

#include "gui/core/Data.h"

#include <string>
#include <vector>

namespace apptest
{
class ProgramFolder;
}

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

// Copies the sample fonts into the program folder and selects their English set.
void useSampleFonts(const apptest::ProgramFolder& folder);
// Compiles the source and writes every file it makes below the folder's "Menu/"; the number
// of files, 0 with the errors.
std::size_t writeCompiledScreen(const apptest::ProgramFolder& folder, const char* source,
                                std::string& errors);

// An uncompressed 32-bit TGA picture of the colours (0xAARRGGBB), rows from the top.
std::string tgaPicture(int width, int height, const std::vector<vesk::quil::u32>& argb);
} // namespace kvtest
