/*
 * Buttons that split their work between update and paint: update tests the pointer and picks the
 * current picture, and paint draws what the last update left, so nothing shows before the first
 * update. A press tests the pointer again by itself. Group buttons never call each other; a press
 * writes the button's index to the shared data, and the others notice on their next update. The
 * variable picture works the same way, with a lookup in update and the drawing in paint.
 */
#include "ui/nodes/KvButtonNodes.h"

#include "gui/classes/ValueData.h"
#include "gui/core/Action.h"
#include "gui/core/Data.h"
#include "gui/core/Effect.h"
#include "gui/core/Input.h"
#include "gui/core/Stream.h"
#include "gui/core/System.h"

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(KvButtonNode, "vesk::quil::KvButtonNode", Node, quilCreate<KvButtonNode>)
QUIL_IMPLEMENT_CLASS(KvNavigationButtonNode, "vesk::quil::KvNavigationButtonNode", KvButtonNode,
                     quilCreate<KvNavigationButtonNode>)
QUIL_IMPLEMENT_CLASS(KvSelectButtonNode, "vesk::quil::KvSelectButtonNode", KvButtonNode,
                     quilCreate<KvSelectButtonNode>)
QUIL_IMPLEMENT_CLASS(KvVariablePictureNode, "vesk::quil::KvVariablePictureNode", Node,
                     quilCreate<KvVariablePictureNode>)

namespace
{
// The longest picture name a variable picture looks up.
constexpr int MaxPictureName = 255;

// Values of a navigation button's buttonState. They are worked out in update and read in paint,
// where a highlight in the Hovered state is hidden.
enum NavigationState
{
    Idle = 0,
    Hovered = 1,
    HoveredHighlight = 2,
    Chosen = 3,
};

// A picture over the whole frame, as picture nodes paint it.
void paintPicture(System* owner, Picture* picture, const Frame& frame, const ClipRect* clip,
                  EffectChain* chain)
{
    QuadRecord quad(frame, clip);
    quad.sourceBlend = BlendSourceAlpha;
    quad.destBlend = BlendOneMinusSourceAlpha;
    EffectChain::paintQuad(chain, owner, picture, &quad);
}

// Data holds its number as a float, so it is turned into an integer before the comparison. The
// data must not be null; callers test that first.
bool holdsIndex(System* owner, Data* data, int index)
{
    return quilTruncateToInt(data->getFloat(owner)) == index;
}
} // namespace

// KvButtonNode

bool KvButtonNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->pictureProperty(owner, &picture, "Picture") &&
           s->pictureProperty(owner, &mouseOverPicture, "Mouse over picture") &&
           s->actionProperty(owner, &action, "Action") && s->floatProperty(&width, "Width") &&
           s->floatProperty(&height, "Height");
}

bool KvButtonNode::pointerInside(System* owner, const Frame& frame) const
{
    const float px = owner->getPointerX(), py = owner->getPointerY();
    return frame.x < px && px < frame.x + width && frame.y < py && py < frame.y + height;
}

// The action gets a new press record in which only the kind is set here, so it is not told which
// button was pressed.
void KvButtonNode::runAction(System* owner, Frame* frame, InteractionState* state)
{
    if (!action) return;
    InputRecord press;
    press.kind = InputButtonPress;
    action->run(owner, frame, state, &press);
}

void KvButtonNode::paintCurrent(System* owner, const Frame& frame, const ClipRect* clip, EffectChain* chain)
{
    if (currentPicture) paintPicture(owner, currentPicture, frame, clip, chain);
}

// Without shared data every press runs the action. With it, a button that is already chosen does
// nothing: if the data holds 1, the first press on index 3 stores 3 and runs the action, and a
// second press returns early. The index is stored before the action runs, so the action can
// already read the new choice.
void KvButtonNode::choose(System* owner, Frame* frame, InteractionState* state)
{
    if (!clickedIndex)
    {
        runAction(owner, frame, state);
        return;
    }
    if (holdsIndex(owner, clickedIndex, index)) return;
    clickedIndex->setFloat(owner, float(index));
    runAction(owner, frame, state);
}

bool KvButtonNode::update(System* owner, InteractionState*, Frame* frame, float)
{
    if (!currentPicture) currentPicture = picture;
    currentPicture = pointerInside(owner, *frame) ? mouseOverPicture : picture;
    return true;
}

void KvButtonNode::paint(System* owner, InteractionState*, Frame* frame, const ClipRect* clip,
                         EffectChain* chain)
{
    paintCurrent(owner, *frame, clip, chain);
}

// Reports the press as taken in every case, even for other buttons or with the pointer outside the
// box.
bool KvButtonNode::onButtonPress(System* owner, Frame* frame, InteractionState* state, int button, int, int)
{
    if (!action) return true;
    if (button == ButtonSelect && pointerInside(owner, *frame)) runAction(owner, frame, state);
    return true;
}

// KvNavigationButtonNode

bool KvNavigationButtonNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->pictureProperty(owner, &picture, "Picture") &&
           s->pictureProperty(owner, &mouseOverPicture, "Mouse over picture") &&
           s->pictureProperty(owner, &clickedPicture, "Clicked picture") &&
           s->actionProperty(owner, &action, "Action") && s->boolProperty(&isHighlight, "MouseOver button") &&
           s->intProperty(&index, "Index") &&
           s->dataProperty(owner, &hoveredIndex, "Current mouseover index") &&
           s->dataProperty(owner, &clickedIndex, "Current clicked index") &&
           s->dataProperty(owner, &mouseOverActive, "MouseOver active") &&
           s->floatProperty(&width, "Width") && s->floatProperty(&height, "Height");
}

// Works in three steps whose order matters: publish the pointer's position to the shared data,
// derive the hover state from that data, then let the chosen index override it. A highlight can
// therefore light up because the button with its index wrote the hovered index, even when the
// pointer is not over the highlight's own box. Clearing writes 0, so a button with index 0 also
// matches the cleared value.
bool KvNavigationButtonNode::update(System* owner, InteractionState*, Frame* frame, float)
{
    if (!currentPicture) currentPicture = picture;
    inside = pointerInside(owner, *frame);
    if (mouseOverActive) mouseOverActive->setFloat(owner, inside ? 1.0f : 0.0f);
    if (inside)
    {
        if (hoveredIndex) hoveredIndex->setFloat(owner, float(index));
        hoverOwner = true;
        currentPicture = mouseOverPicture;
    }
    else
    {
        // Clear the hovered index only when this button wrote it and nobody has since.
        if (hoveredIndex && hoverOwner && holdsIndex(owner, hoveredIndex, index))
            hoveredIndex->setFloat(owner, 0.0f);
        hoverOwner = false;
        currentPicture = picture;
    }
    if (hoveredIndex && mouseOverActive)
    {
        if (!holdsIndex(owner, hoveredIndex, index))
            buttonState = Idle;
        else if (isHighlight)
        {
            // The highlight gives up its claim on the hovered index at once, so the else branch
            // above will not clear it on a later update. Clearing is left to the ordinary button
            // with the same index.
            buttonState = HoveredHighlight;
            currentPicture = mouseOverPicture;
            hoverOwner = false;
        }
        else
            buttonState = Hovered;
    }
    // The choice outranks hovering. A chosen highlight steps back to Hovered, which hides it,
    // while the ordinary button shows its clicked picture. When another index is chosen, a lit
    // highlight keeps its state and everything else returns to Idle.
    if (clickedIndex)
    {
        if (holdsIndex(owner, clickedIndex, index))
        {
            if (isHighlight)
            {
                buttonState = Hovered;
                return true;
            }
            buttonState = Chosen;
            currentPicture = clickedPicture;
        }
        else if (buttonState != HoveredHighlight)
            buttonState = Idle;
    }
    return true;
}

void KvNavigationButtonNode::paint(System* owner, InteractionState*, Frame* frame, const ClipRect* clip,
                                   EffectChain* chain)
{
    if (!currentPicture) return;
    // An ordinary button and its highlight take turns. While the pointer is over unchosen button
    // 2, that button is hidden and highlight 2 is drawn; once 2 is chosen, the button is drawn
    // with its clicked picture and the highlight is hidden.
    const bool shown = isHighlight ? (inside || buttonState == HoveredHighlight) && buttonState != Hovered
                                   : (!inside && buttonState == Idle) || buttonState == Chosen;
    if (shown) paintCurrent(owner, *frame, clip, chain);
}

bool KvNavigationButtonNode::onButtonPress(System* owner, Frame* frame, InteractionState* state, int button,
                                           int, int)
{
    // Other buttons are passed on, but Select counts as taken even when the pointer is outside.
    if (button != ButtonSelect) return false;
    if (pointerInside(owner, *frame)) choose(owner, frame, state);
    return true;
}

// KvSelectButtonNode

bool KvSelectButtonNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->pictureProperty(owner, &picture, "Picture") &&
           s->pictureProperty(owner, &mouseOverPicture, "Mouse over picture") &&
           s->pictureProperty(owner, &clickedPicture, "Clicked picture") &&
           s->actionProperty(owner, &action, "Action") && s->intProperty(&index, "Index") &&
           s->dataProperty(owner, &clickedIndex, "Current clicked index") &&
           s->floatProperty(&width, "Width") && s->floatProperty(&height, "Height");
}

// The clicked picture wins over the mouse-over one. The choice is read from the shared data each
// time, so the button drops its clicked picture on the first update after another index is stored
// there.
bool KvSelectButtonNode::update(System* owner, InteractionState*, Frame* frame, float)
{
    if (!currentPicture) currentPicture = picture;
    if (clickedIndex && holdsIndex(owner, clickedIndex, index))
    {
        currentPicture = clickedPicture;
        return true;
    }
    inside = pointerInside(owner, *frame);
    currentPicture = inside ? mouseOverPicture : picture;
    return true;
}

// Unlike the plain button, this one does not need an action: a press inside still stores the
// index.
bool KvSelectButtonNode::onButtonPress(System* owner, Frame* frame, InteractionState* state, int button, int,
                                       int)
{
    if (button == ButtonSelect && pointerInside(owner, *frame)) choose(owner, frame, state);
    return true;
}

// KvVariablePictureNode

bool KvVariablePictureNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->dataProperty(owner, &pictureName, "picture str") &&
           s->dataProperty(owner, &redraw, "redraw");
}

// The redraw data is a one-shot request: it is set back to 0 before the lookup, so whoever changes
// the name must raise it again. A changed name alone leaves the old picture in place.
bool KvVariablePictureNode::update(System* owner, InteractionState*, Frame*, float)
{
    if (!redraw) return false;
    if (!(redraw->getFloat(owner) > 0.0f)) return true;
    redraw->setFloat(owner, 0.0f);
    // One byte longer than the longest name, for the closing zero. It starts zeroed, so without
    // name data the lookup gets an empty name.
    char name[MaxPictureName + 1] = {};
    if (pictureName) pictureName->getString(owner, name, int(sizeof name));
    picture = owner->findPicture(name);
    return true;
}

void KvVariablePictureNode::paint(System* owner, InteractionState*, Frame* frame, const ClipRect* clip,
                                  EffectChain* chain)
{
    paintPicture(owner, picture, *frame, clip, chain);
}
} // namespace vesk::quil
