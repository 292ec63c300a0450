// TableLexicon: the registry's lexicon (class 850003, "vesk.tyr3.tool.Lexicon.Excel"). The
// locale manager makes one per locale category and loads "Lexicon<Category>.dat" into it;
// the file is read by the one lexicon-table reader the GUI uses as well.
//
//   Lexicon* lexicon = interfaceCast<Lexicon>(classRegistry().createInstance(Lexicon::ClassId,
//   Lexicon::IID)); lexicon->load("LexiconAll.dat", "German"); std::wstring text;
//   lexicon->getWideString("DEFAULT_PLAYER_NAME", text);
//
// Narrow texts come in the language's code page (the bitmap fonts index bytes): Windows-1252
// for the Western languages, the Windows code pages of Japanese, Korean and Chinese for
// those; a character the code page cannot hold fails the lookup. They are cut to
// MaxNarrowBytes, never inside a character.
#pragma once

#include "foundation/IBase.h"
#include "foundation/Locale.h"
#include "io/LexiconTable.h"

namespace vesk::tyr3::io
{
class TableLexicon : public RefCounted<Lexicon>
{
public:
    static constexpr std::size_t MaxNarrowBytes = 1023;

    IBase* queryInterface(u32 id) override;
    bool load(const std::string& fileName, const std::string& languageName) override;
    bool getString(const std::string& key, std::string& text) override;
    bool getWideString(const std::string& key, std::wstring& text) override;
    void getCharacterSet(std::wstring& characters) override;

private:
    LocaleStringTable table;
};
} // namespace vesk::tyr3::io
