// TableLexicon: the registry's lexicon (class 850003, "vesk.tyr3.tool.Lexicon.Excel"). The
// locale manager makes one per locale category and loads "Lexicon<Category>.dat" into it;
// the file is read by the one lexicon-table reader the GUI uses as well.
//
//   Lexicon* lexicon = interfaceCast<Lexicon>(classRegistry().createInstance(Lexicon::ClassId,
//   Lexicon::IID)); lexicon->load("LexiconAll.dat", "German"); std::wstring text;
//   lexicon->lookupWide("DEFAULT_PLAYER_NAME", text);
//
// Narrow lookups answer the text in Windows-1252 and fail for a character it cannot hold.
#pragma once

#include "foundation/IBase.h"
#include "foundation/Locale.h"
#include "io/LexiconTable.h"

namespace vesk::tyr3::io
{
class TableLexicon : public RefCounted<Lexicon>
{
public:
    IBase* queryInterface(u32 id) override;
    bool load(const std::string& fileName, const std::string& languageName) override;
    bool lookup(const std::string& key, std::string& text) override;
    bool lookupWide(const std::string& key, std::wstring& text) override;

private:
    LocaleStringTable table;
};
} // namespace vesk::tyr3::io
