// The menus' translated texts. KvLocaleData holds one language of a localisation table
// file and translates keys; KvLocaleStringData is a data whose text is the translation of
// its "String Id"; KvLocaleNode declares the locale "Valid" once every string data has
// fetched its text and the count of fetches has stayed the same for ten frames.
//
//   KvLocaleData* locale = new KvLocaleData("Locale");     // the menu host's, registered
//   locale->valid = validData;
//   locale->load(owner, "LexiconAll.dat", "German");
//
// While "Valid" is 0 every string data fetches its translation again on each character
// read; the two characters '\' 'n' of a translation read as a line feed and a carriage return.
#pragma once

#include "gui/core/Data.h"
#include "gui/core/Node.h"

#include <memory>
#include <string>

namespace vesk::tyr3::io
{
class LocaleStringTable;
}

namespace vesk::quil
{
class KvLocaleData : public Data
{
    QUIL_CLASS(KvLocaleData)

    explicit KvLocaleData(const char* name = nullptr);
    ~KvLocaleData() override;

    // "Valid" alone.
    bool describe(System* owner, Stream* s) override;

    // Loads the language of the file; on success the strings must be fetched again.
    void load(System* owner, const char* fileName, const char* language);
    // The key's text, or the key widened byte by byte when the table lacks it.
    std::u16string lookup(const char* key) const;
    // "Valid" to 0 and the counts back to their start.
    void invalidate(System* owner);

    tyr3::io::LocaleStringTable* getTable() const { return table.get(); }
    const std::string& getFileName() const { return fileName; }

    Data* valid = nullptr;
    int lookupCount = 0;
    int seenCount = -1;

private:
    std::string fileName;
    std::unique_ptr<tyr3::io::LocaleStringTable> table;
};

class KvLocaleStringData : public Data
{
    QUIL_CLASS(KvLocaleStringData)

    bool describe(System* owner, Stream* s) override;
    // A new key: invalidates the locale; false without "String Id", "Valid" and "Locale".
    bool setString(System* owner, const char* text) override;
    // The number with seven decimals as the key; false without "Valid" and "Locale".
    bool setFloat(System* owner, float value) override;
    float getFloat(System* owner) override;
    char16_t getChar(System* owner, int charIndex) override;

    KvLocaleData* getLocale() const { return static_cast<KvLocaleData*>(locale); }

    Data* locale = nullptr;
    Data* valid = nullptr;
    Data* stringId = nullptr;

private:
    // Fetches the translation while the locale is not valid.
    void refresh(System* owner);

    std::u16string text;
    bool counted = false;
    bool pendingCarriageReturn = false;
};

class KvLocaleNode : public Node
{
    QUIL_CLASS(KvLocaleNode)

    bool describe(System* owner, Stream* s) override;
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;

    KvLocaleData* getLocale() const { return static_cast<KvLocaleData*>(locale); }

    Data* locale = nullptr;
    int stableFrames = 0;
};
} // namespace vesk::quil
