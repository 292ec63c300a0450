#include "gui/classes/NavigateTree.h"

#include "gui/core/Data.h"
#include "gui/core/Effect.h"
#include "gui/core/Input.h"
#include "gui/core/Stream.h"
#include "gui/core/System.h"

#include <cstring>

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(NavigateTree, "vesk::quil::NavigateTree", Tree, quilCreate<NavigateTree>)
QUIL_IMPLEMENT_CLASS(NavigateAction, "vesk::quil::NavigateAction", Action, quilCreate<NavigateAction>)
QUIL_IMPLEMENT_CLASS(NavigateNextSiblingAction, "vesk::quil::NavigateNextSiblingAction", NavigateAction,
                     quilCreate<NavigateNextSiblingAction>)
QUIL_IMPLEMENT_CLASS(NavigatePreviousSiblingAction, "vesk::quil::NavigatePreviousSiblingAction",
                     NavigateAction, quilCreate<NavigatePreviousSiblingAction>)
QUIL_IMPLEMENT_CLASS(NavigateFirstSiblingAction, "vesk::quil::NavigateFirstSiblingAction", NavigateAction,
                     quilCreate<NavigateFirstSiblingAction>)
QUIL_IMPLEMENT_CLASS(NavigateLastSiblingAction, "vesk::quil::NavigateLastSiblingAction", NavigateAction,
                     quilCreate<NavigateLastSiblingAction>)
QUIL_IMPLEMENT_CLASS(NavigateSiblingIndexAction, "vesk::quil::NavigateSiblingIndexAction", NavigateAction,
                     quilCreate<NavigateSiblingIndexAction>)
QUIL_IMPLEMENT_CLASS(NavigateChildAction, "vesk::quil::NavigateChildAction", NavigateAction,
                     quilCreate<NavigateChildAction>)
QUIL_IMPLEMENT_CLASS(NavigateParentAction, "vesk::quil::NavigateParentAction", NavigateAction,
                     quilCreate<NavigateParentAction>)
QUIL_IMPLEMENT_CLASS(NavigateRunAction, "vesk::quil::NavigateRunAction", NavigateAction,
                     quilCreate<NavigateRunAction>)
QUIL_IMPLEMENT_CLASS(NavigateRunAndChildAction, "vesk::quil::NavigateRunAndChildAction", NavigateAction,
                     quilCreate<NavigateRunAndChildAction>)
QUIL_IMPLEMENT_CLASS(NavigateChildAndRunAction, "vesk::quil::NavigateChildAndRunAction", NavigateAction,
                     quilCreate<NavigateChildAndRunAction>)
QUIL_IMPLEMENT_CLASS(NavigateParentAndRunAction, "vesk::quil::NavigateParentAndRunAction", NavigateAction,
                     quilCreate<NavigateParentAndRunAction>)
QUIL_IMPLEMENT_CLASS(NavigateViewNode, "vesk::quil::NavigateViewNode", Node, quilCreate<NavigateViewNode>)

// NavigateTreeItem

NavigateTreeItem::~NavigateTreeItem() = default;

bool NavigateTreeItem::describe(System* owner, Stream* s)
{
    return Object::describe(owner, s) && s->dataProperty(owner, &description, "Description") &&
           s->actionProperty(owner, &action, "Action");
}

// NavigateTree

bool NavigateTree::describeForLoad(System* owner, Stream* s)
{
    if (!Tree::describeForLoad(owner, s)) return false;
    currentItem = getTopItem();
    return true;
}

int NavigateTree::writeLabel(System* owner, TreeItem* item, char* buffer, int size)
{
    if (size <= 0) return 0;
    buffer[0] = 0;
    auto* navigateItem = static_cast<NavigateTreeItem*>(item);
    if (!navigateItem || !navigateItem->description) return 0;
    int length = navigateItem->description->getString(owner, buffer, size);
    return length < size ? length : int(std::strlen(buffer));
}

bool NavigateTree::getItemLabel(System* owner, TreeItem* item, char* buffer, int size)
{
    return writeLabel(owner, item, buffer, size) > 0;
}

TreeItem* NavigateTree::createItem(System*, TreeItem* parent, TreeItem* previous, TreeItem* next,
                                   TreeItem* child)
{
    auto* item = new (std::nothrow) NavigateTreeItem;
    if (!item) return nullptr;
    item->parent = parent;
    item->previous = previous;
    item->next = next;
    item->child = child;
    return item;
}

bool NavigateTree::selectNext()
{
    TreeItem* selected = getChild(currentItem);
    if (!selected || !selected->next) return false;
    select(selected->next);
    return true;
}

bool NavigateTree::selectPrevious()
{
    TreeItem* selected = getChild(currentItem);
    if (!selected || !selected->previous) return false;
    select(selected->previous);
    return true;
}

bool NavigateTree::selectFirst()
{
    TreeItem* selected = getChild(currentItem);
    TreeItem* first = firstSibling(selected);
    if (!selected || first == selected) return false;
    select(first);
    return true;
}

bool NavigateTree::selectLast()
{
    TreeItem* selected = getChild(currentItem);
    TreeItem* last = lastSibling(selected);
    if (!selected || last == selected) return false;
    select(last);
    return true;
}

bool NavigateTree::selectIndex(int index)
{
    TreeItem* item = firstSibling(getChild(currentItem));
    if (!item || index < 0) return false;
    for (int i = 0; i < index && item; ++i)
        item = item->next;
    if (!item) return false;
    select(item);
    return true;
}

bool NavigateTree::enter()
{
    TreeItem* selected = getChild(currentItem);
    if (!selected) return false;
    currentItem = selected;
    return true;
}

bool NavigateTree::leave()
{
    TreeItem* parent = getParent(currentItem);
    if (!parent) return false;
    currentItem = parent;
    return true;
}

bool NavigateTree::runCurrent(System* owner, Frame* frame, InteractionState* state)
{
    auto* item = static_cast<NavigateTreeItem*>(currentItem);
    if (!item || !item->action) return false;
    InputRecord press;
    press.kind = InputButtonPress;
    press.inputIndex = 0;
    press.a = float(ButtonSelect);
    press.b = 1.0f;
    return item->action->run(owner, frame, state, &press);
}

// Navigate actions

NavigateAction::~NavigateAction() = default;

bool NavigateAction::describe(System* owner, Stream* s)
{
    return Action::describe(owner, s) && s->treeProperty(owner, &tree, "Action tree");
}

NavigateTree* NavigateAction::navigateTree() const
{
    if (!tree || !tree->getClassInfo()->isKindOf(NavigateTree::classInfo())) return nullptr;
    return static_cast<NavigateTree*>(tree);
}

bool NavigateNextSiblingAction::run(System*, Frame*, InteractionState*, const InputRecord*)
{
    NavigateTree* t = navigateTree();
    return t && t->selectNext();
}

bool NavigatePreviousSiblingAction::run(System*, Frame*, InteractionState*, const InputRecord*)
{
    NavigateTree* t = navigateTree();
    return t && t->selectPrevious();
}

bool NavigateFirstSiblingAction::run(System*, Frame*, InteractionState*, const InputRecord*)
{
    NavigateTree* t = navigateTree();
    return t && t->selectFirst();
}

bool NavigateLastSiblingAction::run(System*, Frame*, InteractionState*, const InputRecord*)
{
    NavigateTree* t = navigateTree();
    return t && t->selectLast();
}

bool NavigateSiblingIndexAction::describe(System* owner, Stream* s)
{
    return NavigateAction::describe(owner, s) && s->intProperty(&index, "Index");
}

bool NavigateSiblingIndexAction::run(System*, Frame*, InteractionState*, const InputRecord*)
{
    NavigateTree* t = navigateTree();
    return t && t->selectIndex(index);
}

bool NavigateChildAction::run(System*, Frame*, InteractionState*, const InputRecord*)
{
    NavigateTree* t = navigateTree();
    return t && t->enter();
}

bool NavigateParentAction::run(System*, Frame*, InteractionState*, const InputRecord*)
{
    NavigateTree* t = navigateTree();
    return t && t->leave();
}

bool NavigateRunAction::run(System* owner, Frame* frame, InteractionState* state, const InputRecord*)
{
    if (NavigateTree* t = navigateTree()) t->runCurrent(owner, frame, state);
    return false;
}

bool NavigateRunAndChildAction::run(System* owner, Frame* frame, InteractionState* state, const InputRecord*)
{
    NavigateTree* t = navigateTree();
    if (!t) return false;
    t->runCurrent(owner, frame, state);
    return t->enter();
}

bool NavigateChildAndRunAction::run(System* owner, Frame* frame, InteractionState* state, const InputRecord*)
{
    NavigateTree* t = navigateTree();
    if (!t || !t->enter()) return false;
    return t->runCurrent(owner, frame, state);
}

bool NavigateParentAndRunAction::run(System* owner, Frame* frame, InteractionState* state, const InputRecord*)
{
    NavigateTree* t = navigateTree();
    if (!t || !t->leave()) return false;
    return t->runCurrent(owner, frame, state);
}

// NavigateViewNode

NavigateViewNode::~NavigateViewNode() = default;

bool NavigateViewNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) &&
           s->treeProperty(owner, &tree, "Navigate tree", NavigateTree::classInfo()) &&
           s->fontProperty(owner, &font, "Font");
}

namespace
{
constexpr int ViewTextSize = 512;
constexpr float White[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float Yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};

void setColor(QuadRecord& quad, const float color[4])
{
    for (QuadVertex& v : quad.vertices)
    {
        v.r = color[0];
        v.g = color[1];
        v.b = color[2];
        v.a = color[3];
    }
}
} // namespace

void NavigateViewNode::paint(System* owner, InteractionState*, Frame* frame, const ClipRect* clip,
                             EffectChain* chain)
{
    if (!tree || !tree->getClassInfo()->isKindOf(NavigateTree::classInfo())) return;
    auto* navigate = static_cast<NavigateTree*>(tree);
    TreeItem* current = navigate->getCurrentItem();
    TreeItem* root = current;
    while (root && root->parent)
        root = root->parent;

    // The path text: labels from the root down the selected children, " - " between them.
    char text[ViewTextSize] = {};
    int length = 0, start = -1, end = -1;
    for (TreeItem* item = root; item; item = item->child)
    {
        int room = ViewTextSize - length;
        int labelLength = navigate->writeLabel(owner, item, text + length, room);
        if (item == current)
        {
            start = length;
            end = length + labelLength - 1;
        }
        length += labelLength;
        static constexpr char Separator[] = " - ";
        if (labelLength > 0 && item->child && length + 3 < ViewTextSize)
        {
            std::memcpy(text + length, Separator, 3);
            length += 3;
            text[length] = 0;
        }
    }

    const float lineHeight = owner->getFontHeight(font);
    const float firstBaseline = frame->y + lineHeight;
    float baseline = firstBaseline;
    for (int lineStart = 0; lineStart < length;)
    {
        int lineEnd = lineStart;
        while (lineEnd < length && text[lineEnd] != '\n')
            ++lineEnd;
        GlyphInfo glyph;
        float width = 0.0f;
        for (int i = lineStart; i < lineEnd; ++i)
        {
            if (text[i] == '\r') continue;
            glyph = GlyphInfo{};
            owner->getGlyph(u8(text[i]), font, &glyph);
            width += glyph.leftSpace + glyph.width + glyph.rightSpace;
        }
        float x = frame->x + (frame->width - width) * 0.5f;
        // A current label that began on an earlier line is underlined from this line's start.
        float labelLeft = start < lineStart && lineStart <= end ? x : 0.0f, labelWidth = 0.0f;
        for (int i = lineStart; i < lineEnd; ++i)
        {
            if (text[i] == '\r') continue;
            glyph = GlyphInfo{};
            owner->getGlyph(u8(text[i]), font, &glyph);
            if (i == start) labelLeft = x;
            QuadRecord quad(Frame{x + glyph.leftSpace, baseline - glyph.baselineOffset, glyph.width,
                                  glyph.height, frame->depth},
                            clip);
            setColor(quad, i >= start && i <= end ? Yellow : White);
            if (!EffectChain::paintGlyph(chain, owner, u8(text[i]), font, i, &quad)) return;
            x += glyph.leftSpace + glyph.width + glyph.rightSpace;
            if (i == end) labelWidth = x - labelLeft;
        }
        if (end > start && labelWidth != 0.0f)
        {
            QuadRecord underline(Frame{labelLeft, firstBaseline + 1.0f, labelWidth, 1.0f, 0.0f}, clip);
            setColor(underline, Yellow);
            EffectChain::paintQuad(chain, owner, nullptr, &underline);
        }
        baseline += lineHeight;
        lineStart = lineEnd + 1;
    }
}
} // namespace vesk::quil
