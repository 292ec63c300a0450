/*
 * Appends one entry per row of a constant table to the caller's class list, tying a class id and a
 * dotted name to a function for making that class. No object is made here: the rows hold just the
 * creators' addresses.
 */
#include "ENGINE/RendPCDX8/TextureModule.h"

#include "ENGINE/RendPCDX8/AverageMipmapFilter.h"
#include "ENGINE/RendPCDX8/BmpTextureHandler.h"
#include "ENGINE/RendPCDX8/CubeTextureHandler.h"
#include "ENGINE/RendPCDX8/DdsTextureHandler.h"
#include "ENGINE/RendPCDX8/MemoryTexture.h"
#include "ENGINE/RendPCDX8/RtxTextureHandler.h"
#include "ENGINE/RendPCDX8/TargaTextureHandler.h"
#include "ENGINE/RendPCDX8/TextureConverter.h"
#include "ENGINE/RendPCDX8/TextureManager.h"

namespace vesk::tyr3::rend
{
// Entries already in the list stay in front, untouched. Duplicates are not looked for, so a second
// call on the same list adds all ten rows again.
void addTextureClasses(std::vector<ClassListEntry>& list)
{
    // An aggregate filled by position: changing the order of the fields means changing every row
    // below.
    struct Class
    {
        u32 classId;
        const char* name;
        ClassCreator creator;
    };
    // Row order becomes list order. A new class needs its row here and its header above, as
    // createClass is instantiated with the type.
    static const Class classes[] = {
        {CLSID_TextureManager, "vesk.tyr3.rend.TextureManager.Standard", &createClass<TextureManager>},
        {CLSID_TargaTextureHandler, "vesk.tyr3.rend.TextureHandler.Targa", &createClass<TargaTextureHandler>},
        {CLSID_DdsTextureHandler, "vesk.tyr3.rend.TextureHandler.DDS", &createClass<DdsTextureHandler>},
        {CLSID_CubeTextureHandler, "vesk.tyr3.rend.TextureHandler.Cube", &createClass<CubeTextureHandler>},
        {CLSID_BmpTextureHandler, "vesk.tyr3.rend.TextureHandler.BMP", &createClass<BmpTextureHandler>},
        {CLSID_RtxTextureHandler, "vesk.tyr3.rend.TextureHandler.RTX", &createClass<RtxTextureHandler>},
        {CLSID_TextureConverter, "vesk.tyr3.rend.TextureConverter.Standard", &createClass<TextureConverter>},
        {CLSID_MemoryTexture2D, "vesk.tyr3.rend.Texture.Memory.2D", &createClass<MemoryTexture2D>},
        {CLSID_MemoryTexture3D, "vesk.tyr3.rend.Texture.Memory.3D", &createClass<MemoryTexture3D>},
        {CLSID_AverageMipmapFilter, "vesk.tyr3.rend.ScaleFilter.AverageMipmap",
         &createClass<AverageMipmapFilter>},
    };
    // Filled in place: a braced temporary's string copy trips the optimiser's bounds check.
    for (const Class& c : classes)
    {
        // The reference holds only until the next emplace_back, which may move the list's storage,
        // so each round takes a new one.
        ClassListEntry& entry = list.emplace_back();
        entry.classId = c.classId;
        entry.name = c.name;
        entry.creator = c.creator;
    }
}
} // namespace vesk::tyr3::rend
