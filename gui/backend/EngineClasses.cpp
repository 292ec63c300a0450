/*
 * Implements data-driven nodes and effects and one string data for the menu framework, each
 * registered under a class name together with its creator. describe() ties a class's own fields to
 * named properties after the base class has read its own. Paint, update and input calls then read
 * the referenced data when they need it, so a changed value takes effect without a notification.
 * Nodes that override paint() or update() act for themselves, while those that override
 * paintChain() or updateChain() also decide for the nodes linked after them. Text is the exception
 * to reading afresh: it is cached until its number is set again.
 */
#include "gui/backend/EngineClasses.h"

#include "gui/backend/Tyr3System.h"
#include "gui/core/Input.h"
#include "gui/core/Stream.h"
#include "gui/core/System.h"

#include <cstdlib>

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(VariableColorEffect, "vesk::quil::VariableColorEffect", Effect,
                     quilCreate<VariableColorEffect>)
QUIL_IMPLEMENT_CLASS(VariablePictureNode, "vesk::quil::VariablePictureNode", Node,
                     quilCreate<VariablePictureNode>)
QUIL_IMPLEMENT_CLASS(CullVariableNode, "vesk::quil::CullVariableNode", Node, quilCreate<CullVariableNode>)
QUIL_IMPLEMENT_CLASS(LocaleStringData, "vesk::quil::LocaleStringData", StringData,
                     quilCreate<LocaleStringData>)
QUIL_IMPLEMENT_CLASS(NodeListNode, "vesk::quil::NodeListNode", Node, quilCreate<NodeListNode>)
QUIL_IMPLEMENT_CLASS(ScaleNode, "vesk::quil::ScaleNode", Node, quilCreate<ScaleNode>)
QUIL_IMPLEMENT_CLASS(HideDisableEffect, "vesk::quil::HideDisableEffect", Effect,
                     quilCreate<HideDisableEffect>)

namespace
{
// An empty reference reads 1.0.
float floatOrOne(Data* data, System* owner)
{
    return data ? data->getFloat(owner) : 1.0f;
}
} // namespace

// VariableColorEffect

VariableColorEffect::~VariableColorEffect() = default;

// color[0] to color[3] hold red, green, blue and alpha, the order tint() reads them in. The &&
// chain stops at the first property that fails and leaves the later ones unread.
bool VariableColorEffect::describe(System* owner, Stream* s)
{
    return Effect::describe(owner, s) && s->dataProperty(owner, &color[0], "Red") &&
           s->dataProperty(owner, &color[1], "Green") && s->dataProperty(owner, &color[2], "Blue") &&
           s->dataProperty(owner, &color[3], "Alpha");
}

// Overwrites the vertex colours instead of multiplying them, so a colour put on the quad earlier
// is lost. With "Red" at 0.5 and the others unset, all four vertices become 0.5, 1, 1, 1.
void VariableColorEffect::tint(System* owner, QuadRecord* quad) const
{
    const float r = floatOrOne(color[0], owner), g = floatOrOne(color[1], owner);
    const float b = floatOrOne(color[2], owner), a = floatOrOne(color[3], owner);
    for (QuadVertex& v : quad->vertices)
    {
        v.r = r;
        v.g = g;
        v.b = b;
        v.a = a;
    }
}

bool VariableColorEffect::paintGlyph(System* owner, int character, Font* font, int position, QuadRecord* quad,
                                     EffectChain* entry)
{
    // The tint has to come before the base call, which carries the quad on to be drawn.
    tint(owner, quad);
    return Effect::paintGlyph(owner, character, font, position, quad, entry);
}

bool VariableColorEffect::paintQuad(System* owner, Picture* picture, QuadRecord* quad, EffectChain* entry)
{
    tint(owner, quad);
    return Effect::paintQuad(owner, picture, quad, entry);
}

// VariablePictureNode

VariablePictureNode::~VariablePictureNode() = default;

bool VariablePictureNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->dataProperty(owner, &parts[0], "First part") &&
           s->dataProperty(owner, &parts[1], "Middle part") && s->dataProperty(owner, &parts[2], "Last part");
}

// Unset parts add nothing: "map_", an unset middle and "02" give "map_02". With no part set the
// name is empty, and Tyr3System::findPicture() answers that with null. Each part is read into a
// 256-byte buffer, which limits its length.
std::string VariablePictureNode::pictureName(System* owner) const
{
    std::string name;
    for (Data* part : parts)
    {
        if (!part) continue;
        char buffer[256];
        part->getString(owner, buffer, int(sizeof(buffer)));
        name += buffer;
    }
    return name;
}

bool VariablePictureNode::update(System* owner, InteractionState* state, Frame* frame, float dt)
{
    // Tyr3System searches the pictures it already holds first, so repeating this each update costs
    // a list search and not a load, as long as the picture exists.
    picture = owner->findPicture(pictureName(owner).c_str());
    return Node::update(owner, state, frame, dt);
}

// Draws what the last update() found, so a part that changes in between shows after the next
// update. Before the first update the picture is null.
void VariablePictureNode::paint(System* owner, InteractionState*, Frame* frame, const ClipRect* clip,
                                EffectChain* chain)
{
    QuadRecord quad(*frame, clip);
    EffectChain::paintQuad(chain, owner, picture, &quad);
}

// CullVariableNode

CullVariableNode::~CullVariableNode() = default;

bool CullVariableNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->dataProperty(owner, &variable, "Variable") &&
           s->dataProperty(owner, &value, "Data");
}

void CullVariableNode::paintChain(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
                                  EffectChain* chain)
{
    // The comparison is exact: 2.0 and 2.001 differ and hide the chain. If either reference is
    // unset, the chain is painted. Only painting is affected; updates of the hidden nodes go on.
    if (variable && value && variable->getFloat(owner) != value->getFloat(owner)) return;
    Node::paintChain(owner, state, frame, clip, chain);
}

// LocaleStringData

bool LocaleStringData::describe(System* owner, Stream* s)
{
    // Calls Object's describe() directly, so StringData's own version is not run for this class.
    return Object::describe(owner, s) && s->intProperty(&number, "Int");
}

// Clearing cacheValid is what makes getChar() fetch the text again. Code that writes number
// directly must clear it too, or the old text stays.
bool LocaleStringData::setFloat(System*, float value)
{
    number = quilTruncateToInt(value);
    cacheValid = false;
    return true;
}

bool LocaleStringData::setString(System* owner, const char* text)
{
    // strtod reads the leading number and ignores the rest: "17abc" selects 17, while "abc" and
    // null select 0.
    return setFloat(owner, text ? float(std::strtod(text, nullptr)) : 0.0f);
}

float LocaleStringData::getFloat(System*)
{
    return float(number);
}

// Fetches the text on the first call after a change and serves later calls from the cache. An
// index below 0 or past the end gives 0, which ends the string for a reader that counts upwards.
char16_t LocaleStringData::getChar(System* owner, int charIndex)
{
    if (!cacheValid)
    {
        // Marked valid before the kind of owner is checked, so an owner that is no Tyr3System
        // leaves an empty text that is kept until the next setFloat().
        cacheValid = true;
        cached.clear();
        if (owner && owner->getClassInfo()->isKindOf(tyr3::menu::Tyr3System::classInfo()))
            cached = static_cast<tyr3::menu::Tyr3System*>(owner)->getLocalizedString(number);
    }
    return charIndex >= 0 && std::size_t(charIndex) < cached.size() ? cached[std::size_t(charIndex)] : 0;
}

// NodeListNode

NodeListNode::~NodeListNode() = default;

bool NodeListNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->listProperty(owner, &nodes, "Node list") &&
           s->dataProperty(owner, &index, "Index") && s->floatProperty(&itemHeight, "Item height") &&
           s->soundProperty(owner, &selectSound, "Select sound") &&
           s->soundProperty(owner, &upDownSound, "Up down sound");
}

Node* NodeListNode::currentNode()
{
    return static_cast<Node*>(nodes.objectOf(nodes.elementAt(current)));
}

// Gives each item a row of itemHeight: with the frame at y 100 and a height of 15, item 2 starts
// at y 130. An element without a node is skipped but still counts, so its row stays blank and the
// positions match current.
void NodeListNode::paint(System* owner, InteractionState*, Frame* frame, const ClipRect* clip,
                         EffectChain* chain)
{
    int i = 0;
    for (ObjectList::Element e = nodes.first(); e; e = nodes.next(e), ++i)
    {
        auto* item = static_cast<Node*>(nodes.objectOf(e));
        if (!item) continue;
        Frame f = itemFrame(*frame, i);
        InteractionState itemState =
            i == current ? InteractionState{-4.0f, 3.0f} : InteractionState{1.0f, 1.0f};
        item->paintChain(owner, &itemState, &f, clip, chain);
    }
}

bool NodeListNode::update(System* owner, InteractionState*, Frame* frame, float dt)
{
    int i = 0;
    for (ObjectList::Element e = nodes.first(); e; e = nodes.next(e), ++i)
    {
        auto* item = static_cast<Node*>(nodes.objectOf(e));
        if (!item) continue;
        Frame f = itemFrame(*frame, i);
        InteractionState itemState =
            i == current ? InteractionState{-4.0f, 3.0f} : InteractionState{1.0f, 1.0f};
        // Focus is set again on every update, before the item's chain runs, so the chain already
        // sees it in this update.
        if (i == current) itemState.setFocus(owner, true);
        item->updateChain(owner, &itemState, &f, dt);
    }
    return true;
}

// Select is passed to the current item as a button press, and the item's answer is returned at
// once. Upwards and Downwards move by one if the target position holds a node; from 0, Upwards
// aims at -1 and stays. The result is false even after a move.
bool NodeListNode::onButtonPress(System* owner, Frame* frame, InteractionState* state, int button, int, int)
{
    if (button == ButtonSelect)
    {
        if (Node* item = currentNode())
        {
            InputRecord press;
            press.kind = InputButtonPress;
            press.a = 1.0f;
            press.b = 1.0f;
            return deliverInput(owner, item, frame, state, &press);
        }
    }
    else if (button == ButtonUpwards || button == ButtonDownwards)
    {
        const int target = current + (button == ButtonUpwards ? -1 : 1);
        if (Node* item = target >= 0 ? static_cast<Node*>(nodes.objectAt(target)) : nullptr)
        {
            current = target;
            item->onGainFocus(owner, frame, state);
        }
    }
    // The position goes out to the data but is not read back here, so changing the data elsewhere
    // does not move the selection.
    if (index) index->setFloat(owner, float(current));
    return false;
}

// ScaleNode

ScaleNode::~ScaleNode() = default;

bool ScaleNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->dataProperty(owner, &widthScale, "Width scale") &&
           s->dataProperty(owner, &heightScale, "Height scale");
}

// Scales the size and keeps the top left corner: 200 by 40 with a width scale of 0.5 and no height
// scale becomes 100 by 40.
Frame ScaleNode::scaled(System* owner, const Frame& frame) const
{
    return {frame.x, frame.y, frame.width * floatOrOne(widthScale, owner),
            frame.height * floatOrOne(heightScale, owner), 0.0f};
}

// Walkers must be given the same scaled frame as painting and updating, or they would place the
// following nodes differently from where they are drawn.
void ScaleNode::forEachLink(System* owner, InteractionState* state, Frame* frame, NodeWalker* walker)
{
    Frame f = scaled(owner, *frame);
    walker->visitNext(owner, &next, &f, state);
}

void ScaleNode::paintChain(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
                           EffectChain* chain)
{
    Frame f = scaled(owner, *frame);
    Node::paintChain(owner, state, &f, clip, chain);
}

bool ScaleNode::updateChain(System* owner, InteractionState* state, Frame* frame, float dt)
{
    Frame f = scaled(owner, *frame);
    return Node::updateChain(owner, state, &f, dt);
}

// HideDisableEffect

bool HideDisableEffect::paintGlyph(System* owner, int character, Font* font, int position, QuadRecord* quad,
                                   EffectChain* entry)
{
    // Returning true without calling the base reports the glyph as handled while drawing nothing.
    // Only a blend of exactly 0 does this; 0.01 still draws, as does a missing entry.
    if (entry && entry->blend == 0.0f) return true;
    return Effect::paintGlyph(owner, character, font, position, quad, entry);
}

bool HideDisableEffect::paintQuad(System* owner, Picture* picture, QuadRecord* quad, EffectChain* entry)
{
    if (entry && entry->blend == 0.0f) return true;
    return Effect::paintQuad(owner, picture, quad, entry);
}
} // namespace vesk::quil
