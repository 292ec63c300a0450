#include "tools/guic/GuiCompiler.h"

#include "gui/core/ObjectList.h"
#include "gui/core/System.h"
#include "gui/io/ClassStreams.h"
#include "gui/io/IStream.h"

#include "foundation/PathRules.h"
#include "foundation/StringHelpers.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace kv::guic
{
namespace quil = vesk::quil;
using vesk::tyr3::compareNoCase;
using vesk::tyr3::findRelativePathFault;
using vesk::tyr3::i32;
using vesk::tyr3::PathFault;
using vesk::tyr3::pathFaultText;
using vesk::tyr3::u16;
using vesk::tyr3::u32;
using vesk::tyr3::u8;

namespace
{
struct ObjectDecl;

struct Value
{
    enum Kind
    {
        Number,
        Text,
        Bool,
        Null,
        Word,
        Reference,
        ObjectValue,
        List
    } kind = Null;
    int line = 0;
    std::string text;      // number, text, word or reference path
    std::string className; // of a reference, when given
    bool boolean = false;
    std::shared_ptr<ObjectDecl> object;
    std::vector<Value> items;
};

struct Entry
{
    std::string name;
    Value value;
    bool used = false;
};

struct ObjectDecl
{
    std::string className;
    std::string path;
    int line = 0;
    std::vector<Entry> entries;
};

// ---- parsing ----

class Parser
{
public:
    Parser(const std::string& text, const std::string& sourceName, std::string& errors)
        : text(text), sourceName(sourceName), errors(errors)
    {
    }

    std::shared_ptr<ObjectDecl> parseFile()
    {
        skipBlank(true);
        auto root = parseObjectAfterClass(readWord());
        if (!root) return nullptr;
        skipBlank(true);
        if (at < text.size()) return fail("text after the root object"), nullptr;
        return root;
    }

private:
    bool fail(const std::string& what)
    {
        if (!failed) errors += sourceName + ":" + std::to_string(line) + ": " + what + "\n";
        failed = true;
        return false;
    }
    char peek() const { return at < text.size() ? text[at] : '\0'; }
    // Spaces, tabs and comments; newlines too when asked.
    void skipBlank(bool newlines)
    {
        while (at < text.size())
        {
            char c = text[at];
            if (c == '#')
                while (at < text.size() && text[at] != '\n')
                    ++at;
            else if (c == ' ' || c == '\t' || c == '\r' || c == ',')
                ++at;
            else if (c == '\n' && newlines)
            {
                ++at;
                ++line;
            }
            else
                break;
        }
    }
    static bool wordChar(char c)
    {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':' || c == '.' || c == '-' ||
               c == '+';
    }
    std::string readWord()
    {
        std::size_t start = at;
        while (at < text.size() && wordChar(text[at]))
            ++at;
        return text.substr(start, at - start);
    }
    bool readQuoted(std::string& out)
    {
        out.clear();
        if (peek() != '"') return fail("a text in quotes expected");
        ++at;
        while (at < text.size() && text[at] != '"')
        {
            char c = text[at++];
            if (c == '\n') return fail("a text ends at the end of its line");
            if (c != '\\')
            {
                out += c;
                continue;
            }
            char e = peek();
            ++at;
            switch (e)
            {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                return fail(std::string("unknown escape \\") + e);
            }
        }
        if (peek() != '"') return fail("a text is not closed");
        ++at;
        return true;
    }
    // The class name is read; an optional path, then the body.
    std::shared_ptr<ObjectDecl> parseObjectAfterClass(const std::string& className)
    {
        if (depth >= MaxDepth) return fail("objects nested deeper than " + std::to_string(MaxDepth)), nullptr;
        ++depth;
        auto decl = parseBody(className);
        --depth;
        return decl;
    }
    std::shared_ptr<ObjectDecl> parseBody(const std::string& className)
    {
        auto decl = std::make_shared<ObjectDecl>();
        decl->className = className;
        decl->line = line;
        if (className.empty()) return fail("a class name expected"), nullptr;
        skipBlank(false);
        if (peek() == '"' && !readQuoted(decl->path)) return nullptr;
        skipBlank(false);
        if (peek() != '{') return fail("'{' expected after the class " + className), nullptr;
        ++at;
        for (;;)
        {
            skipBlank(true);
            if (at >= text.size())
                return fail("the object of class " + className + " is not closed"), nullptr;
            if (peek() == '}')
            {
                ++at;
                return decl;
            }
            Entry entry;
            if (!parseKey(entry.name)) return nullptr;
            skipBlank(false);
            if (peek() != '=') return fail("'=' expected after \"" + entry.name + "\""), nullptr;
            ++at;
            skipBlank(false);
            if (!parseValue(entry.value)) return nullptr;
            decl->entries.push_back(std::move(entry));
            skipBlank(false);
            if (peek() != '\n' && peek() != '}' && peek() != '\0')
                return fail("one property a line"), nullptr;
        }
    }
    bool parseKey(std::string& key)
    {
        if (peek() == '"') return readQuoted(key);
        std::size_t start = at;
        while (at < text.size() && text[at] != '=' && text[at] != '\n')
            ++at;
        key = text.substr(start, at - start);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.pop_back();
        if (key.empty()) return fail("a property name expected");
        return true;
    }
    bool parseValue(Value& value)
    {
        value.line = line;
        char c = peek();
        if (c == '"')
        {
            value.kind = Value::Text;
            return readQuoted(value.text);
        }
        if (c == '@')
        {
            ++at;
            value.kind = Value::Reference;
            if (!readQuoted(value.text)) return false;
            skipBlank(false);
            if (wordChar(peek())) value.className = readWord();
            return true;
        }
        if (c == '[')
        {
            ++at;
            value.kind = Value::List;
            for (;;)
            {
                skipBlank(true);
                if (peek() == ']')
                {
                    ++at;
                    return true;
                }
                if (at >= text.size()) return fail("a list is not closed");
                Value item;
                if (!parseValue(item)) return false;
                value.items.push_back(std::move(item));
            }
        }
        std::string word = readWord();
        if (word.empty()) return fail("a value expected");
        if (word == "true" || word == "false")
        {
            value.kind = Value::Bool;
            value.boolean = word == "true";
            return true;
        }
        if (word == "null")
        {
            value.kind = Value::Null;
            return true;
        }
        if (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-' || word[0] == '+' ||
            word[0] == '.')
        {
            value.kind = Value::Number;
            value.text = word;
            return true;
        }
        // A class name starts an object when its path or body follows on the same line.
        std::size_t mark = at;
        skipBlank(false);
        if (peek() == '{' || peek() == '"')
        {
            value.kind = Value::ObjectValue;
            value.object = parseObjectAfterClass(word);
            return value.object != nullptr;
        }
        at = mark;
        value.kind = Value::Word;
        value.text = word;
        return true;
    }

    const std::string& text;
    const std::string& sourceName;
    std::string& errors;
    static constexpr int MaxDepth = 200;
    std::size_t at = 0;
    int line = 1;
    int depth = 0;
    bool failed = false;
};

// ---- the System the objects are made in ----

// Keeps the framework's error and warning lines.
class ErrorLog final : public quil::OStream
{
public:
    u32 write(const void* buffer, u32 count) override
    {
        const char* text = static_cast<const char*>(buffer);
        for (u32 i = 0; i < count; ++i)
        {
            if (text[i] == '\r') continue;
            if (text[i] != '\n')
            {
                line += text[i];
                continue;
            }
            if (line.find("Error") != std::string::npos || line.find("Warning") != std::string::npos)
                lines += line + "\n";
            line.clear();
        }
        return count;
    }
    std::string lines;

private:
    std::string line;
};

// Pictures, fonts and sounds are their names; files are read below the menu folder.
class CompilerSystem final : public quil::System
{
public:
    explicit CompilerSystem(std::string menuFolder)
        : System(800.0f, 600.0f), menuFolder(std::move(menuFolder))
    {
    }

    quil::OStream* getLogStream() override { return &log; }
    quil::IStream* openIStream(const char* name) override
    {
        if (menuFolder.empty() || !name || findRelativePathFault(name) != PathFault::None) return nullptr;
        std::ifstream in(std::filesystem::path(menuFolder) / name, std::ios::binary);
        if (!in) return nullptr;
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return new quil::MemoryIStream(bytes.data(), u32(bytes.size()));
    }
    void closeIStream(quil::IStream* stream) override { quil::RuntimeObject::destroyObject(stream); }

    quil::Picture* findPicture(const char* name) override { return handle<quil::Picture>(name); }
    const char* getPictureName(quil::Picture* picture) override { return nameOf(picture); }
    quil::Font* findFont(const char* name) override { return handle<quil::Font>(name); }
    const char* getFontName(quil::Font* font) override { return nameOf(font); }
    quil::Sound* findSound(const char* name) override { return handle<quil::Sound>(name); }
    const char* getSoundName(quil::Sound* sound) override { return nameOf(sound); }

    ErrorLog log;

private:
    template <class T> T* handle(const char* name)
    {
        if (!name || !*name) return nullptr;
        names.emplace_back(name);
        return reinterpret_cast<T*>(&names.back());
    }
    template <class T> static const char* nameOf(T* handle)
    {
        return handle ? reinterpret_cast<std::string*>(handle)->c_str() : nullptr;
    }

    std::string menuFolder;
    std::deque<std::string> names;
};

// ---- the property stream ----

constexpr const char* DoNotEdit = " <do not edit>";

class TextIStream final : public quil::IStream
{
public:
    TextIStream(CompilerSystem& system, const std::string& sourceName, std::string& errors)
        : system(system), sourceName(sourceName), errors(errors)
    {
    }

    // Makes the object of a declaration and reads its properties.
    quil::Object* build(const ObjectDecl& decl, const quil::ClassInfo* required)
    {
        // Made earlier by a reference that came first in describe order.
        if (auto made = built.find(&decl); made != built.end())
        {
            if (!made->second->getClassInfo()->isKindOf(required))
                return fail(decl.line, decl.className + " is not a " + required->getName()), nullptr;
            return made->second;
        }
        const quil::ClassInfo* cls = quil::ClassInfo::findClass(decl.className.c_str());
        if (!cls || !cls->isKindOf(quil::Object::classInfo()))
            return fail(decl.line, "unknown class " + decl.className), nullptr;
        if (!cls->isKindOf(required))
            return fail(decl.line, decl.className + " is not a " + required->getName()), nullptr;
        quil::RuntimeObject* made = cls->create();
        if (!made) return fail(decl.line, "the class " + decl.className + " cannot be made"), nullptr;
        auto* object = static_cast<quil::Object*>(made);
        if (!decl.path.empty())
        {
            // A root of a class that cannot be named is only the file's path.
            bool named = checkPath(decl.line, decl.path) && system.setObjectPath(object, decl.path.c_str());
            if (!named && &decl != rootDecl)
            {
                fail(decl.line, "the path \"" + decl.path + "\" is taken or not valid");
                object->destroy();
                return nullptr;
            }
            if (object->isNamedReference() && &decl != rootDecl) ownFiles.push_back(object);
        }
        built[&decl] = object;
        ObjectDecl copy = decl;
        blocks.push_back(&copy);
        bool read = object->describeForLoad(&system, this);
        blocks.pop_back();
        if (!read) fail(decl.line, "the properties of " + decl.className + " were not read");
        for (const Entry& entry : copy.entries)
            if (!entry.used)
                fail(entry.value.line, decl.className + " has no property \"" + entry.name + "\"");
        return object;
    }

    bool ubyteProperty(u8* field, const char* name) override { return integer(field, name, 0, 255); }
    bool byteProperty(vesk::tyr3::i8* field, const char* name) override
    {
        return integer(field, name, -128, 127);
    }
    bool ushortProperty(u16* field, const char* name) override { return integer(field, name, 0, 65535); }
    bool shortProperty(vesk::tyr3::i16* field, const char* name) override
    {
        return integer(field, name, -32768, 32767);
    }
    bool ulongProperty(u32* field, const char* name) override
    {
        return integer(field, name, 0, 4294967295.0);
    }
    bool longProperty(i32* field, const char* name) override
    {
        return integer(field, name, -2147483648.0, 2147483647.0);
    }
    bool intProperty(int* field, const char* name) override
    {
        return integer(field, name, -2147483648.0, 2147483647.0);
    }
    bool floatProperty(float* field, const char* name) override
    {
        Entry* entry = take(name);
        double v = 0.0;
        if (!entry) return true;
        if (!number(entry->value, v)) return false;
        *field = float(v);
        return true;
    }
    bool boolProperty(bool* field, const char* name) override
    {
        Entry* entry = take(name);
        if (!entry) return true;
        const Value& value = entry->value;
        if (value.kind == Value::Bool)
            *field = value.boolean;
        else if (value.kind == Value::Number && (value.text == "0" || value.text == "1"))
            *field = value.text == "1";
        else
            return fail(value.line, "\"" + entry->name + "\" is true or false");
        return true;
    }
    bool stringProperty(char** field, const char* name) override
    {
        Entry* entry = take(name);
        if (!entry) return true;
        if (entry->value.kind == Value::Null)
        {
            quil::quilFreeAndNull(field);
            return true;
        }
        if (entry->value.kind != Value::Text)
            return fail(entry->value.line, "\"" + entry->name + "\" is a text");
        quil::quilFreeAndNull(field);
        *field = quil::quilCopyString(entry->value.text.c_str());
        return *field != nullptr;
    }
    bool wstringProperty(char16_t** field, const char* name) override
    {
        Entry* entry = take(name);
        if (!entry) return true;
        quil::quilFreeAndNull(field);
        if (entry->value.kind == Value::Null) return true;
        std::u16string units;
        if (entry->value.kind != Value::Text || !utf16(entry->value, units))
            return fail(entry->value.line, "\"" + entry->name + "\" is a text");
        auto* text = static_cast<char16_t*>(quil::quilAlloc(2 * (units.size() + 1)));
        if (!text) return false;
        std::memcpy(text, units.c_str(), 2 * (units.size() + 1));
        *field = text;
        return true;
    }
    bool wcharProperty(char16_t* field, const char* name) override
    {
        Entry* entry = take(name);
        if (!entry) return true;
        std::u16string units;
        if (entry->value.kind == Value::Text && utf16(entry->value, units) && units.size() == 1)
        {
            *field = units[0];
            return true;
        }
        double v = 0.0;
        if (entry->value.kind != Value::Number || !number(entry->value, v) || v < 0 || v > 65535 ||
            v != std::floor(v))
            return fail(entry->value.line, "\"" + entry->name + "\" is one character");
        *field = char16_t(v);
        return true;
    }
    bool pictureProperty(quil::System* owner, quil::Picture** field, const char* name) override
    {
        return handle(owner, field, name, &quil::System::findPicture);
    }
    bool fontProperty(quil::System* owner, quil::Font** field, const char* name) override
    {
        return handle(owner, field, name, &quil::System::findFont);
    }
    bool soundProperty(quil::System* owner, quil::Sound** field, const char* name) override
    {
        return handle(owner, field, name, &quil::System::findSound);
    }
    bool listProperty(quil::System*, quil::ObjectList* field, const char* name) override
    {
        Entry* entry = take(name);
        if (!entry || !field) return true;
        if (entry->value.kind != Value::List)
            return fail(entry->value.line, "\"" + entry->name + "\" is a list");
        field->clear(&system);
        for (const Value& item : entry->value.items)
        {
            quil::Object* object = nullptr;
            if (!resolve(item, field->getElementClass(), &object)) return false;
            if (object && !field->append(&system, object))
            {
                quil::Object::releaseTree(&system, &object);
                return fail(item.line, "the list \"" + entry->name + "\" refused an item");
            }
        }
        return true;
    }
    bool enumProperty(int* field, quil::EnumValueAt valueAt, quil::EnumNameOf nameOf,
                      const char* name) override
    {
        Entry* entry = take(name);
        if (!entry) return true;
        const Value& value = entry->value;
        if (value.kind == Value::Number) return integer(entry, field, -2147483648.0, 2147483647.0);
        if ((value.kind == Value::Word || value.kind == Value::Text) && valueAt && nameOf)
            for (int i = 0; i < 4096; ++i)
            {
                int v = valueAt(i);
                if (v == 0) break;
                const char* known = nameOf(v);
                if (known && compareNoCase(known, value.text) == 0)
                {
                    *field = v;
                    return true;
                }
            }
        return fail(value.line, "\"" + value.text + "\" is no value of \"" + entry->name + "\"");
    }
    bool objectProperty(quil::System* owner, quil::Object** field, const char* name,
                        const quil::ClassInfo* required) override
    {
        Entry* entry = take(name);
        if (!entry) return true;
        quil::Object* object = nullptr;
        if (!resolve(entry->value, required, &object)) return false;
        quil::Object::releaseTree(owner, field);
        *field = object;
        return true;
    }
    bool readStaticString(quil::System*, char*, int, const char* name) override
    {
        return fail(blocks.empty() ? 0 : blocks.back()->line,
                    std::string("\"") + (name ? name : "") +
                        "\" is read in a way the compiler cannot answer");
    }

    // Every object of the source with a path, and the objects made so far.
    bool collectPaths(const ObjectDecl& decl)
    {
        if (!decl.path.empty() && !declared.emplace(decl.path, &decl).second)
            return fail(decl.line, "the path \"" + decl.path + "\" is defined twice");
        for (const Entry& entry : decl.entries)
            if (!collectPaths(entry.value)) return false;
        return true;
    }

    const ObjectDecl* rootDecl = nullptr;
    std::vector<quil::Object*> ownFiles;

private:
    bool fail(int line, const std::string& what)
    {
        errors += sourceName + ":" + std::to_string(line) + ": " + what + "\n";
        return false;
    }
    static bool sameName(const std::string& given, const char* asked)
    {
        if (given == asked) return true;
        std::size_t n = std::strlen(asked), m = std::strlen(DoNotEdit);
        return n > m && std::strcmp(asked + n - m, DoNotEdit) == 0 &&
               given.compare(0, std::string::npos, asked, n - m) == 0;
    }
    // The first entry of the name not read yet.
    Entry* take(const char* name)
    {
        if (blocks.empty() || !name) return nullptr;
        for (Entry& entry : blocks.back()->entries)
            if (!entry.used && sameName(entry.name, name))
            {
                entry.used = true;
                return &entry;
            }
        return nullptr;
    }
    bool number(const Value& value, double& out)
    {
        if (value.kind != Value::Number) return fail(value.line, "a number expected");
        const char* text = value.text.c_str();
        char* end = nullptr;
        errno = 0;
        bool hex =
            value.text.size() > 2 && value.text[0] == '0' && (value.text[1] == 'x' || value.text[1] == 'X');
        out = hex ? double(std::strtoull(text, &end, 16)) : std::strtod(text, &end);
        if (end == text || *end || errno == ERANGE || !std::isfinite(out))
            return fail(value.line, "\"" + value.text + "\" is no number");
        return true;
    }
    template <class T> bool integer(T* field, const char* name, double low, double high)
    {
        Entry* entry = take(name);
        return !entry || integer(entry, field, low, high);
    }
    template <class T> bool integer(Entry* entry, T* field, double low, double high)
    {
        double v = 0.0;
        if (!number(entry->value, v)) return false;
        if (v != std::floor(v) || v < low || v > high)
            return fail(entry->value.line, "\"" + entry->name + "\" is a whole number from " +
                                               std::to_string((long long)low) + " to " +
                                               std::to_string((long long)high));
        *field = T(static_cast<long long>(v));
        return true;
    }
    template <class T>
    bool handle(quil::System* owner, T** field, const char* name, T* (quil::System::*find)(const char*))
    {
        Entry* entry = take(name);
        if (!entry) return true;
        if (entry->value.kind == Value::Null)
        {
            *field = nullptr;
            return true;
        }
        if (entry->value.kind != Value::Text || entry->value.text.size() > 255)
            return fail(entry->value.line, "\"" + entry->name + "\" is a name of at most 255 bytes");
        *field = (owner->*find)(entry->value.text.c_str());
        return true;
    }
    bool checkPath(int line, const std::string& path)
    {
        if (path.size() > 127) return fail(line, "the path \"" + path + "\" is longer than 127 bytes");
        if (PathFault fault = findRelativePathFault(path); fault != PathFault::None)
            return fail(line, "the path \"" + path + "\" is refused: " + pathFaultText(fault));
        return true;
    }
    // The object a value stands for; null for null.
    bool resolve(const Value& value, const quil::ClassInfo* required, quil::Object** out)
    {
        *out = nullptr;
        switch (value.kind)
        {
        case Value::Null:
            return true;
        case Value::ObjectValue:
            *out = build(*value.object, required);
            return *out != nullptr;
        case Value::Reference:
            return reference(value, required, out);
        default:
            return fail(value.line, "an object, a reference or null expected");
        }
    }
    bool reference(const Value& value, const quil::ClassInfo* required, quil::Object** out)
    {
        if (!checkPath(value.line, value.text)) return false;
        quil::Object* found = system.findNamedObject(value.text.c_str());
        if (auto decl = declared.find(value.text); !found && decl != declared.end())
        {
            // A root that cannot be named is owned by nothing that could hold it.
            if (decl->second == rootDecl)
                return fail(value.line,
                            "the root \"" + value.text + "\" cannot be named, so not referred to");
            *out = build(*decl->second, required);
            return *out != nullptr;
        }
        if (!found && value.className.empty())
        {
            quil::Object::loadNamed(&system, &found, value.text.c_str());
            if (!found) return fail(value.line, "no object \"" + value.text + "\" is defined or compiled");
        }
        if (!found)
        {
            // An object the program registers: only its path is written.
            const quil::ClassInfo* cls = quil::ClassInfo::findClass(value.className.c_str());
            quil::RuntimeObject* made =
                cls && cls->isKindOf(quil::Object::classInfo()) ? cls->create() : nullptr;
            if (!made) return fail(value.line, "unknown class " + value.className);
            found = static_cast<quil::Object*>(made);
            if (!found->isNamedReference() || !system.setObjectPath(found, value.text.c_str()))
            {
                found->destroy();
                return fail(value.line, value.className + " \"" + value.text +
                                            "\" would be written whole: define it before its use");
            }
        }
        if (!found->getClassInfo()->isKindOf(required))
            return fail(value.line, "\"" + value.text + "\" is not a " + required->getName());
        *out = found;
        return true;
    }
    static bool utf16(const Value& value, std::u16string& out)
    {
        const std::string& s = value.text;
        for (std::size_t i = 0; i < s.size();)
        {
            u32 c = u8(s[i]);
            int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
            if (extra < 0 || i + extra >= s.size() + (extra ? 0 : 1)) return false;
            c = extra == 0 ? c : c & (0x3F >> extra);
            for (int k = 1; k <= extra; ++k)
            {
                u32 b = u8(s[i + k]);
                if ((b >> 6) != 2) return false;
                c = (c << 6) | (b & 0x3F);
            }
            i += extra + 1;
            if (c >= 0x10000)
            {
                c -= 0x10000;
                out += char16_t(0xD800 + (c >> 10));
                out += char16_t(0xDC00 + (c & 0x3FF));
            }
            else
                out += char16_t(c);
        }
        return true;
    }

    bool collectPaths(const Value& value)
    {
        if (value.object && !collectPaths(*value.object)) return false;
        for (const Value& item : value.items)
            if (!collectPaths(item)) return false;
        return true;
    }

    CompilerSystem& system;
    const std::string& sourceName;
    std::string& errors;
    std::vector<ObjectDecl*> blocks;
    std::map<std::string, const ObjectDecl*> declared;
    std::map<const ObjectDecl*, quil::Object*> built;
};

bool writeFile(CompilerSystem& system, quil::Object* root, const std::string& path,
               std::vector<CompiledFile>& files, std::string& errors, const std::string& sourceName)
{
    CompiledFile file;
    file.path = path;
    if (!quil::writeRootFile(&system, root, file.bytes))
    {
        errors += sourceName + ": \"" + file.path + "\" cannot be written\n";
        return false;
    }
    files.push_back(std::move(file));
    return true;
}
} // namespace

bool compileGuiSource(const std::string& text, const std::string& sourceName, const std::string& menuFolder,
                      std::vector<CompiledFile>& files, std::string& errors)
{
    files.clear();
    const std::size_t errorsBefore = errors.size();
    Parser parser(text, sourceName, errors);
    std::shared_ptr<ObjectDecl> rootDecl = parser.parseFile();
    if (!rootDecl) return false;
    if (rootDecl->path.empty())
    {
        errors += sourceName + ":" + std::to_string(rootDecl->line) + ": the root object needs its path\n";
        return false;
    }

    CompilerSystem system(menuFolder);
    system.init();
    TextIStream stream(system, sourceName, errors);
    stream.rootDecl = rootDecl.get();
    if (!stream.collectPaths(*rootDecl))
    {
        system.shutdown();
        return false;
    }
    quil::Object* root = stream.build(*rootDecl, quil::Object::classInfo());
    bool ok = root && errors.size() == errorsBefore && system.log.lines.empty();
    if (ok) ok = writeFile(system, root, rootDecl->path, files, errors, sourceName);
    for (quil::Object* own : stream.ownFiles)
        if (ok) ok = writeFile(system, own, system.getObjectPath(own), files, errors, sourceName);
    if (!system.log.lines.empty()) errors += system.log.lines;
    ok = ok && system.log.lines.empty();
    if (root && system.getObjectPath(root).empty()) quil::Object::releaseTree(&system, &root);
    system.shutdown();
    if (!ok) files.clear();
    return ok;
}

bool compileGuiFile(const std::string& sourcePath, const std::string& menuFolder, std::string& errors)
{
    std::ifstream in(sourcePath, std::ios::binary);
    if (!in)
    {
        errors += sourcePath + ": cannot be read\n";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<CompiledFile> files;
    if (!compileGuiSource(text.str(), sourcePath, menuFolder, files, errors)) return false;
    for (const CompiledFile& file : files)
    {
        std::filesystem::path target = std::filesystem::path(menuFolder) / file.path;
        std::error_code error;
        std::filesystem::create_directories(target.parent_path(), error);
        std::filesystem::path temporary = target;
        temporary += ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(file.bytes.data()), std::streamsize(file.bytes.size()));
            if (!out)
            {
                errors += target.string() + ": cannot be written\n";
                return false;
            }
        }
        std::filesystem::rename(temporary, target, error);
        if (error)
        {
            errors += target.string() + ": " + error.message() + "\n";
            return false;
        }
    }
    return true;
}
} // namespace kv::guic
