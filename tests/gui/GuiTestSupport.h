// A System of the tests' own: its log stream keeps the "Quil: " lines, and it records the
// quads and glyphs that reach the end of the effect chain.
#pragma once

#include "gui/core/Data.h"
#include "gui/core/Effect.h"
#include "gui/core/Input.h"
#include "gui/core/Stream.h"
#include "gui/core/System.h"
#include "gui/io/OStream.h"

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

class TestSystem : public System
{
public:
    TestSystem(float width = 800.0f, float height = 600.0f) : System(width, height) {}
    ~TestSystem() override { shutdown(); }

    OStream* getLogStream() override { return &logLines; }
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
} // namespace guitest
