/*
 * Serves localized text one character at a time from a key table and caches each string until the
 * locale is invalidated. The valid flag ties the parts together: at zero, reading a string looks
 * its key up again and raises the locale's lookupCount; when the node sees no new lookups over a
 * number of frames, it sets the flag to 1 and the cached text is used. For this the locale and its
 * strings have to share one flag.
 */
#include "ui/nodes/KvLocale.h"

#include "gui/classes/ValueData.h"
#include "gui/core/Stream.h"
#include "io/LexiconTable.h"

#include <new>

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(KvLocaleData, "vesk::quil::KvLocaleData", Data, quilCreate<KvLocaleData>)
QUIL_IMPLEMENT_CLASS(KvLocaleStringData, "vesk::quil::KvLocaleStringData", Data,
                     quilCreate<KvLocaleStringData>)
QUIL_IMPLEMENT_CLASS(KvLocaleNode, "vesk::quil::KvLocaleNode", Node, quilCreate<KvLocaleNode>)

namespace
{
// The longest key a string data reads from its "String Id".
constexpr int MaxLocaleKey = 4096;
} // namespace

// KvLocaleData

KvLocaleData::KvLocaleData(const char* name)
    : Data(name), table(new (std::nothrow) tyr3::io::LocaleStringTable)
{
}

KvLocaleData::~KvLocaleData() = default;

bool KvLocaleData::describe(System* owner, Stream* s)
{
    return s->dataProperty(owner, &valid, "Valid");
}

void KvLocaleData::load(System* owner, const char* name, const char* language)
{
    if (!table) return;
    fileName = name ? name : "";
    if (table->load(fileName, language ? language : "")) invalidate(owner);
}

std::u16string KvLocaleData::lookup(const char* key) const
{
    if (!key) return {};
    if (const char16_t* found = table ? table->lookup(key) : nullptr) return found;
    std::u16string widened;
    // A key without an entry comes back as its own text. The cast to unsigned char keeps byte 0xE9
    // at 0x00E9; a signed char would widen to 0xFFE9.
    for (const char* c = key; *c; ++c)
        widened.push_back(char16_t(static_cast<unsigned char>(*c)));
    return widened;
}

void KvLocaleData::invalidate(System* owner)
{
    if (valid) valid->setFloat(owner, 0.0f);
    // The two counts now differ, so the node's next update takes this as a change and doesn't mark
    // the text valid yet.
    lookupCount = 0;
    seenCount = -1;
}

// KvLocaleStringData

bool KvLocaleStringData::describe(System* owner, Stream* s)
{
    return Data::describe(owner, s) && s->dataProperty(owner, &locale, "Locale", KvLocaleData::classInfo()) &&
           s->dataProperty(owner, &valid, "Valid") && s->dataProperty(owner, &stringId, "String Id");
}

bool KvLocaleStringData::setString(System* owner, const char* s)
{
    if (!stringId || !valid || !locale) return false;
    getLocale()->invalidate(owner);
    stringId->setString(owner, s);
    return true;
}

bool KvLocaleStringData::setFloat(System* owner, float value)
{
    if (!valid || !locale) return false;
    getLocale()->invalidate(owner);
    char buffer[QuilFixedTextSize];
    quilFormatFixed(buffer, sizeof buffer, value, 7);
    setString(owner, buffer);
    return true;
}

float KvLocaleStringData::getFloat(System* owner)
{
    return stringId ? stringId->getFloat(owner) : 0.0f;
}

void KvLocaleStringData::refresh(System* owner)
{
    if (quilTruncateToInt(valid->getFloat(owner)) != 0)
    {
        counted = false;
        if (text.empty() && locale) getLocale()->invalidate(owner);
        return;
    }
    char key[MaxLocaleKey];
    stringId->getString(owner, key, sizeof key);
    if (!key[0] || !locale)
    {
        char16_t wide[MaxLocaleKey];
        stringId->getWideString(owner, wide, MaxLocaleKey);
        text = wide;
        return;
    }
    text = getLocale()->lookup(key);
    if (!counted)
    {
        // Raised once per string, not per character, until a read with the flag set clears
        // counted.
        ++getLocale()->lookupCount;
        counted = true;
    }
}

char16_t KvLocaleStringData::getChar(System* owner, int i)
{
    if (!stringId || !valid) return 0;
    // A backslash and an n in the text are given out as 10 and 13, so the indices still match: the
    // four characters a, backslash, n, b read as a, 10, 13, b. Callers have to read in rising
    // order; index 0 is a new start and drops a pending 13.
    if (pendingCarriageReturn)
    {
        pendingCarriageReturn = false;
        if (i != 0) return 13;
    }
    refresh(owner);
    if (i < 0 || std::size_t(i) >= text.size()) return 0;
    if (text[i] == u'\\' && std::size_t(i) + 1 < text.size() && text[i + 1] == u'n')
    {
        pendingCarriageReturn = true;
        return 10;
    }
    return text[i];
}

// KvLocaleNode

bool KvLocaleNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->dataProperty(owner, &locale, "Locale", KvLocaleData::classInfo());
}

bool KvLocaleNode::update(System* owner, InteractionState*, Frame*, float)
{
    KvLocaleData* watched = getLocale();
    if (!watched) return true;
    if (watched->lookupCount != watched->seenCount)
    {
        watched->seenCount = watched->lookupCount;
        return true;
    }
    if (++stableFrames >= 10 && watched->valid) watched->valid->setFloat(owner, 1.0f);
    return true;
}
} // namespace vesk::quil
