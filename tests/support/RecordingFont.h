// A font that records every text drawn with it (position, text, colour); 10 pixels a line.
#pragma once

#include "KVMainNewRend/services/FxService.h"

#include <string>
#include <vector>

namespace testsupport
{
// Stores each drawn text as a record in drawing order, which a test then searches with has for an
// exact match or find for a prefix. Colour and scale are state set before drawing, and drawText
// copies their current values into the record, so later changes do not alter earlier entries.
struct FontText
{
    vesk::tyr3::i32 x, y;
    std::string text;
    vesk::tyr3::u32 colour;
    vesk::tyr3::f32 scaleX = 1.0f, scaleY = 1.0f;
};

class RecordingFont final : public kv::IFont
{
public:
    bool load(const std::string&) override { return true; }
    vesk::tyr3::i32 getLineHeight() override { return 10; }
    vesk::tyr3::u32 getColor() override { return colour; }
    void setColor(vesk::tyr3::u32 argb) override { colour = argb; }
    void drawText(vesk::tyr3::i32 x, vesk::tyr3::i32 y, const std::string& text) override
    {
        texts.push_back({x, y, text, colour, scaleX, scaleY});
    }
    void setScale(vesk::tyr3::f32 x, vesk::tyr3::f32 y) override
    {
        scaleX = x;
        scaleY = y;
    }
    vesk::tyr3::f32 getScaleX() override { return scaleX; }
    vesk::tyr3::f32 getScaleY() override { return scaleY; }
    bool has(const std::string& text) const
    {
        for (const FontText& t : texts)
            if (t.text == text) return true;
        return false;
    }
    // The first text that starts with the prefix, or null.
    const FontText* find(const std::string& prefix) const
    {
        // An empty prefix matches the first record. The pointer returned leads into texts, so
        // another drawText may invalidate it.
        for (const FontText& t : texts)
            if (t.text.rfind(prefix, 0) == 0) return &t;
        return nullptr;
    }
    // Grows with every drawText and is never emptied here; a test that checks one frame at a time
    // clears it between frames.
    std::vector<FontText> texts;
    vesk::tyr3::u32 colour = 0;
    vesk::tyr3::f32 scaleX = 1.0f, scaleY = 1.0f;
};
} // namespace testsupport
