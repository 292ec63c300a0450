// The editor's table of named layers and its active layer.
#include "tools/editor/Editor.h"

namespace vesk::tyr3::tool
{
namespace
{
// The lowest-numbered record with the name, or -1.
i32 findLayer(const std::array<EditorLayer, Editor::LayerCount>& layers, const std::string& name)
{
    // An empty name marks a free record, so a search for the empty string finds the first free
    // one. Names are compared with exact case.
    for (i32 i = 0; i < Editor::LayerCount; ++i)
        if (layers[std::size_t(i)].name == name) return i;
    return -1;
}
} // namespace

void Editor::createNewLayer(const std::string& name)
{
    // An existing name or a full table changes nothing, not even the active layer. A new layer
    // starts visible and becomes active.
    if (findLayer(layers, name) >= 0) return;
    const i32 free = findLayer(layers, std::string());
    if (free < 0) return;
    layers[std::size_t(free)] = EditorLayer{name, false};
    activeLayerName = name;
    activeLayerIndex = free;
}

void Editor::removeLayer(const std::string& name)
{
    const i32 i = findLayer(layers, name);
    // Greater than 0, not at least 0: record 0 cannot be removed, and renameLayer keeps its name
    // in the same way.
    if (i > 0) layers[std::size_t(i)].name.clear();
}

void Editor::renameLayer(const std::string& newName, const std::string& currentName)
{
    const i32 i = findLayer(layers, currentName);
    if (i > 0) layers[std::size_t(i)].name = newName;
}

void Editor::hideLayer(const std::string& name)
{
    if (const i32 i = findLayer(layers, name); i >= 0) layers[std::size_t(i)].hidden = true;
}

void Editor::showLayer(const std::string& name)
{
    if (const i32 i = findLayer(layers, name); i >= 0) layers[std::size_t(i)].hidden = false;
}

void Editor::setActiveLayer(const std::string& name)
{
    const i32 i = findLayer(layers, name);
    if (i < 0) return;
    activeLayerName = name;
    activeLayerIndex = i;
}

void Editor::setActiveLayerId(i32 index)
{
    // The range is tested before the record is read, and a free record cannot become active.
    if (index < 0 || index >= LayerCount || layers[std::size_t(index)].name.empty()) return;
    activeLayerName = layers[std::size_t(index)].name;
    activeLayerIndex = index;
}

void Editor::deleteAllLayers()
{
    for (EditorLayer& layer : layers)
        layer.name.clear();
}

std::string Editor::listLayers() const
{
    std::string text;
    for (i32 i = 0; i < LayerCount; ++i)
    {
        const EditorLayer& layer = layers[std::size_t(i)];
        if (layer.name.empty()) continue;
        // A hidden active layer in record 2 reads "2 Trees is hidden is active", a visible one "2
        // Trees is active".
        text += std::to_string(i) + " " + layer.name + (layer.hidden ? " is hidden " : " ");
        if (i == activeLayerIndex) text += "is active";
        text += "\n";
    }
    return text;
}
} // namespace vesk::tyr3::tool
