// The lexicon table's file reading through the file manager (the parser needs no file layer).
#include "io/LexiconTable.h"

#include "foundation/Log.h"
#include "io/FileHandle.h"

namespace vesk::tyr3::io
{
bool LocaleStringTable::load(const std::string& fileName, const std::string& languageName)
{
    clear();
    FileHandle file;
    if (!file.open(fileName, OpenExisting, Read, 0))
    {
        KV_LOG_AT(LogWarning) << "Lexicon: cannot open " << fileName;
        return false;
    }
    std::vector<u8> bytes(file.getSize());
    if (!bytes.empty() && file.read(bytes.data(), u32(bytes.size())) != bytes.size())
    {
        KV_LOG_ERROR << "Lexicon: cannot read " << fileName;
        return false;
    }
    if (!loadFromBytes(bytes.data(), bytes.size(), languageName))
    {
        KV_LOG_AT(LogWarning) << "Lexicon: no texts for " << languageName << " in " << fileName;
        return false;
    }
    return true;
}
} // namespace vesk::tyr3::io
