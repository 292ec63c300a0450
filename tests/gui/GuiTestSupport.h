// A System of the tests' own: its log stream keeps the "Quil: " lines, and it records the
// quads and glyphs that reach the end of the effect chain.
#pragma once

#include "gui/core/Action.h"
#include "gui/core/ButtonEvents.h"
#include "gui/core/Data.h"
#include "gui/core/Effect.h"
#include "gui/core/Input.h"
#include "gui/core/ObjectList.h"
#include "gui/core/Stream.h"
#include "gui/core/System.h"
#include "gui/io/IStream.h"
#include "gui/io/OStream.h"

#include <map>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace guitest
{
using namespace vesk::quil;

class LineLog : public OStream
{
public:
    u32 write(const void* buffer, u32 count) override
    {
        text.append(static_cast<const char*>(buffer), count);
        return count;
    }
    // The lines written so far, each with its "\r\n".
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        std::size_t at = 0;
        while (at < text.size())
        {
            std::size_t end = text.find("\r\n", at);
            end = end == std::string::npos ? text.size() : end + 2;
            out.push_back(text.substr(at, end - at));
            at = end;
        }
        return out;
    }
    int count(const std::string& line) const
    {
        int n = 0;
        for (const std::string& l : lines())
            if (l == line) ++n;
        return n;
    }
    std::string text;
};

struct DrawnQuad
{
    Picture* picture = nullptr;
    int character = 0; // 0 for a picture quad
    Font* font = nullptr;
    QuadRecord quad;
};

// An output stream that puts its bytes into a file map when it is destroyed.
class FileOStream : public OStream
{
public:
    FileOStream(std::map<std::string, std::vector<u8>>& files, std::string name)
        : files(files), name(std::move(name))
    {
    }
    ~FileOStream() override { files[name] = bytes; }
    u32 write(const void* buffer, u32 count) override
    {
        u32 n = std::min<u32>(count, limit - std::min<u32>(limit, u32(position)));
        if (position + n > bytes.size()) bytes.resize(position + n);
        std::memcpy(bytes.data() + position, buffer, n);
        position += n;
        return n;
    }
    u32 tell() override { return u32(position); }
    bool seek(u32 p) override
    {
        if (p > bytes.size()) return false;
        position = p;
        return true;
    }
    std::map<std::string, std::vector<u8>>& files;
    std::string name;
    std::vector<u8> bytes;
    std::size_t position = 0;
    u32 limit = 0xFFFFFFFFu;
};

class TestSystem : public System
{
public:
    TestSystem(float width = 800.0f, float height = 600.0f) : System(width, height) {}
    ~TestSystem() override { shutdown(); }

    OStream* getLogStream() override { return &logLines; }
    IStream* openIStream(const char* name) override
    {
        ++opened[name];
        auto at = files.find(name);
        if (at == files.end()) return nullptr;
        return new MemoryIStream(at->second.data(), u32(at->second.size()));
    }
    OStream* openOStream(const char* name) override
    {
        if (refuseWrites) return nullptr;
        auto* stream = new FileOStream(files, name);
        stream->limit = writeLimit;
        return stream;
    }
    bool replaceFile(const char* temporaryName, const char* name) override
    {
        auto at = files.find(temporaryName);
        if (at == files.end()) return false;
        files[name] = at->second;
        files.erase(temporaryName);
        return true;
    }
    // Handles are addresses in this table; the name is the index's text.
    Picture* findPicture(const char* name) override { return handle<Picture>(name); }
    Font* findFont(const char* name) override { return handle<Font>(name); }
    Sound* findSound(const char* name) override { return handle<Sound>(name); }
    const char* getPictureName(Picture* p) override { return nameOf(p); }
    const char* getFontName(Font* f) override { return nameOf(f); }
    const char* getSoundName(Sound* s) override { return nameOf(s); }
    bool getGlyph(int character, Font*, GlyphInfo* out) override
    {
        if (character == '#') return false; // no glyph
        out->leftSpace = 1.0f;
        out->width = 8.0f;
        out->rightSpace = 1.0f;
        out->height = 12.0f;
        out->baselineOffset = 10.0f;
        return true;
    }
    float getFontHeight(Font*) override { return 14.0f; }
    float getFontPixelScale(Font*) override { return fontPixelScale; }

    // A handle for every name, the empty one too; "none" finds nothing.
    template <class Handle> Handle* handle(const char* name)
    {
        ++handleLookups;
        if (!name || std::string(name) == "none") return nullptr;
        for (std::size_t i = 0; i < handleNames.size(); ++i)
            if (handleNames[i] == name) return reinterpret_cast<Handle*>(&handleSlots[i]);
        handleNames.emplace_back(name);
        return reinterpret_cast<Handle*>(&handleSlots[handleNames.size() - 1]);
    }
    template <class Handle> const char* nameOf(Handle* h)
    {
        if (!h) return nullptr;
        std::size_t i = std::size_t(reinterpret_cast<char*>(h) - handleSlots);
        return i < handleNames.size() ? handleNames[i].c_str() : nullptr;
    }

    std::map<std::string, std::vector<u8>> files;
    std::map<std::string, int> opened;
    bool refuseWrites = false;
    u32 writeLimit = 0xFFFFFFFFu;
    float fontPixelScale = 1.0f;
    int handleLookups = 0;
    std::vector<std::string> handleNames;
    char handleSlots[64] = {};
    bool drawPicture(Picture* picture, QuadRecord* quad) override
    {
        drawn.push_back({picture, 0, nullptr, *quad});
        return true;
    }
    bool drawGlyph(int character, Font* font, QuadRecord* quad) override
    {
        drawn.push_back({nullptr, character, font, *quad});
        return true;
    }

    LineLog logLines;
    std::vector<DrawnQuad> drawn;
};
// An input record of the kind with a, b and the input index.
inline InputRecord makeRecord(int kind, float a = 0.0f, float b = 0.0f, int inputIndex = 0)
{
    InputRecord r;
    r.kind = kind;
    r.a = a;
    r.b = b;
    r.inputIndex = inputIndex;
    return r;
}

// What the recorder nodes saw, in order ("first:PointerIn", "second:update", ...).
std::vector<std::string>& journal();

// A node that writes its updates, paints and input records into the journal; it takes the
// record kinds in `takes` and answers `updateAnswer` from update. It holds an optional data
// reference and a child node, both released with it.
class RecorderNode : public Node
{
    QUIL_CLASS(RecorderNode)

    RecorderNode();
    explicit RecorderNode(const std::string& label);
    ~RecorderNode() override;

    bool describe(System* owner, Stream* s) override;
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;
    void paint(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
               EffectChain* chain) override;
    bool handleInput(System* owner, Frame* frame, InteractionState* state,
                     const InputRecord* record) override;
    bool onOtherInput(System* owner, const InputRecord* record) override;
    bool onUnicodeRelease(System* owner, Frame* frame, InteractionState* state, int character,
                          int inputIndex) override;

    std::string label;
    std::vector<int> takes;
    bool updateAnswer = true;
    bool recordUpdates = true;
    Data* data = nullptr;
    static int alive;
};

// A node that places its child chain in a rectangle of its own and keeps the children's
// interaction state; the state's records go to the child chain (or to the node itself).
class AreaTestNode : public Node
{
    QUIL_CLASS(AreaTestNode)

    ~AreaTestNode() override;

    bool describe(System* owner, Stream* s) override;
    void forEachLink(System* owner, InteractionState* state, Frame* frame, NodeWalker* walker) override;
    InteractionState* getChildState() override { return &childState; }
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;
    void paint(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
               EffectChain* chain) override;

    Node* child = nullptr;
    InteractionState childState;
    // Empty (zero width): the frame handed in.
    Frame area;
    bool recordsToSelf = false;

private:
    Frame childFrame(const Frame* frame) const;
};

// A data that keeps a narrow text (through the base's wide-text narrowing).
class TextTestData : public Data
{
    QUIL_CLASS(TextTestData)

    bool setString(System* owner, const char* text) override;
    char16_t getChar(System* owner, int charIndex) override;

    std::string text;
};
// A list of references kept in a vector.
class VectorList : public ObjectList
{
public:
    Element first() override { return items.empty() ? nullptr : &items[0]; }
    Element next(Element e) override
    {
        auto* at = static_cast<Object**>(e);
        std::size_t i = std::size_t(at - items.data()) + 1;
        return i < items.size() ? &items[i] : nullptr;
    }
    Object* objectOf(Element e) override { return e ? *static_cast<Object**>(e) : nullptr; }
    bool setObjectOf(Element e, Object* object) override
    {
        *static_cast<Object**>(e) = object;
        return true;
    }
    bool append(System*, Object* object) override
    {
        items.push_back(object);
        return true;
    }
    void remove(System*, Element e) override
    {
        items.erase(items.begin() + (static_cast<Object**>(e) - items.data()));
    }

    std::vector<Object*> items;
};

// A node with a property of every kind, in this order: ubyte, byte, ushort, short, ulong,
// long, float, bool, int, string, wstring, wchar, picture, font, sound, enum, data, action,
// effect, event, function, style, tree, child node, list; then the next node.
class PropertyNode : public NameNode
{
    QUIL_CLASS(PropertyNode)

    ~PropertyNode() override;
    bool describe(System* owner, Stream* s) override;

    u8 ubyteValue = 0;
    i8 byteValue = 0;
    u16 ushortValue = 0;
    i16 shortValue = 0;
    u32 ulongValue = 0;
    i32 longValue = 0;
    float floatValue = 0.0f;
    bool boolValue = false;
    int intValue = 0;
    char* text = nullptr;
    char16_t* wideText = nullptr;
    char16_t character = 0;
    Picture* picture = nullptr;
    Font* font = nullptr;
    Sound* sound = nullptr;
    int enumValue = 0;
    Data* data = nullptr;
    Action* action = nullptr;
    Effect* effect = nullptr;
    Event* event = nullptr;
    Function* function = nullptr;
    Style* style = nullptr;
    Tree* tree = nullptr;
    Node* child = nullptr;
    VectorList list;
};

// A data with a float and a narrow text as properties.
class ValueTestData : public Data
{
    QUIL_CLASS(ValueTestData)

    ~ValueTestData() override;
    bool describe(System* owner, Stream* s) override;
    float getFloat(System*) override { return value; }

    float value = 0.0f;
    char* text = nullptr;
};

// A new ValueTestData holding the value.
inline ValueTestData* valueData(float v)
{
    auto* d = new ValueTestData;
    d->value = v;
    return d;
}

// Runs its function when run; counts runs.
class CallTestAction : public Action
{
    QUIL_CLASS(CallTestAction)

    bool describe(System* owner, Stream* s) override;
    bool run(System* owner, Frame* frame, InteractionState* state, const InputRecord* record) override;

    Function* function = nullptr;
};

// Runs its action for every button press its event matches.
class EventActionNode : public Node
{
    QUIL_CLASS(EventActionNode)

    bool describe(System* owner, Stream* s) override;
    bool handleInput(System* owner, Frame* frame, InteractionState* state,
                     const InputRecord* record) override;

    Event* event = nullptr;
    Action* action = nullptr;
};

// A function that counts its calls.
class CountingFunction : public Function
{
public:
    explicit CountingFunction(const char* name) : Function(name) {}
    bool call(System* owner) override
    {
        ++calls;
        return Function::call(owner);
    }
    int calls = 0;
};

// An effect that writes its tag into the journal and adds its shift to every vertex x.
class ShiftTestEffect : public Effect
{
    QUIL_CLASS(ShiftTestEffect)

    bool describe(System* owner, Stream* s) override;
    bool paintQuad(System* owner, Picture* picture, QuadRecord* quad, EffectChain* entry) override;
    bool paintGlyph(System* owner, int character, Font* font, int position, QuadRecord* quad,
                    EffectChain* entry) override;

    float shift = 0.0f;
    int tag = 0;
};
} // namespace guitest
