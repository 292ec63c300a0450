// The text nodes below a GUI node, through next and child links, shown or not, each with the
// frame it paints in (a hidden cull node's next link is followed too).
//
//   std::vector<vesk::quil::KvTextNode*> texts;
//   hudtest::walkTextNodes(gui, root, &screen, &state,
//                          [&](vesk::quil::KvTextNode* text, const vesk::quil::Frame&) {
//                          texts.push_back(text); });
#pragma once

#include "gui/core/Node.h"
#include "ui/nodes/KvTextNode.h"

#include <functional>
#include <set>

namespace hudtest
{
using TextNodeFound = std::function<void(vesk::quil::KvTextNode* text, const vesk::quil::Frame& frame)>;

class TextNodeWalker final : public vesk::quil::NodeWalker
{
public:
    explicit TextNodeWalker(TextNodeFound found) : found(std::move(found)) {}
    void visitNext(vesk::quil::System* owner, vesk::quil::Node** link, vesk::quil::Frame* frame,
                   vesk::quil::InteractionState* state) override
    {
        walk(owner, *link, frame, state);
    }
    void visitChild(vesk::quil::System* owner, vesk::quil::Node** link, vesk::quil::Frame* frame,
                    vesk::quil::InteractionState* state) override
    {
        walk(owner, *link, frame, state);
    }
    void walk(vesk::quil::System* owner, vesk::quil::Node* node, vesk::quil::Frame* frame,
              vesk::quil::InteractionState* state)
    {
        if (!node || !seen.insert(node).second) return;
        if (auto* text = dynamic_cast<vesk::quil::KvTextNode*>(node)) found(text, *frame);
        node->forEachLink(owner, state, frame, this);
        // A hidden cull node does not hand out its next link.
        walk(owner, node->getNext(), frame, state);
    }

private:
    TextNodeFound found;
    std::set<vesk::quil::Node*> seen;
};

inline void walkTextNodes(vesk::quil::System* owner, vesk::quil::Node* root, vesk::quil::Frame* frame,
                          vesk::quil::InteractionState* state, TextNodeFound found)
{
    TextNodeWalker walker(std::move(found));
    walker.walk(owner, root, frame, state);
}
} // namespace hudtest
