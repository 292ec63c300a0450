/*
 * Builds a side's strategic map in resumable time slices and draws it for debugging. A pass
 * collects object handles, adds each object to the cell it stands in, blurs the resulting layers,
 * derives the cell statuses and finally hands the conditional tables to the strategic AI. It
 * writes to the back one of two buffers while readers use the front, and the swap at the end
 * publishes the pass as a whole. New statuses are derived from those in the front buffer, so
 * passes build on one another. The debug views turn one front layer into texture pixels.
 */
#include "ai/strategic/SAIMap.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ScreenQuad.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "ai/strategic/StrategicMapObjects.h"
#include "ai/strategic/Strategy.h"
#include "foundation/Log.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <new>

namespace vesk::tyr3::ai
{
namespace
{
// Entries of the conditional tables the pass writes.
enum Entry : size_t
{
    Carrier = 0,
    HeavyNaval = 1,
    LCVP = 2,
    Naval = 3,
    Bomber = 4,
    AntiAir = 6,
    Air = 7,
    Infantry = 8,
    Artillery = 9,
    AntiTank = 10,
    HeavyAttack = 11,
    FastAttack = 12,
    Security = 13,
    AverageStrategicStrength = 14,
    AttackStrategicStrength = 15,
    DefenceStrategicStrength = 16,
    UnitConstant = 47,
};

// A chain of occupants longer than this is taken as broken.
constexpr i32 MaxOccupants = 256;

void saturatingIncrement(u8* counts, size_t cell)
{
    // The limit keeps the byte from wrapping to 0, which nextStatus would read as a cell without
    // units. A null array, left by a failed allocation, is skipped here and read as zeros by
    // countAt.
    if (counts && counts[cell] < SAIMap::CountLimit) ++counts[cell];
}

i32 countAt(const u8* counts, size_t cell)
{
    return counts ? counts[cell] : 0;
}

// The ramp of the temperature views: red, then green, then blue as v passes 0, 1 and 2.
void ramp(f32 v, u8* px)
{
    // The bytes lie in the order blue, green, red. A v of 1.5 gives full red, green 127 and no
    // blue.
    px[2] = u8(std::clamp(v, 0.0f, 1.0f) * 255.0f);
    px[1] = u8((v >= 1.0f ? std::min(v - 1.0f, 1.0f) : 0.0f) * 255.0f);
    px[0] = u8((v >= 2.0f ? std::min(v - 2.0f, 1.0f) : 0.0f) * 255.0f);
}
} // namespace

// The front buffer can be read before the first pass ends, and that pass takes its previous
// statuses from it, hence the neutral start values. The cell records are not set here; stage 1
// resets them in the back buffer.
SAIMap::Buffer::Buffer(i32 columns, i32 rows)
    : balance(u32(columns), u32(rows)), temperature(u32(columns), u32(rows)),
      staticTemperature(u32(columns), u32(rows)), ownStrength(u32(columns), u32(rows)),
      opposingStrength(u32(columns), u32(rows)), status(u32(columns), u32(rows)), cells(u32(columns), u32(rows)),
      weight(u32(columns), u32(rows))
{
    SAIMap::resetConditionals(own, opposing);
    balance.fill(0.0f);
    temperature.fill(0.0f);
    staticTemperature.fill(0.0f);
    ownStrength.fill(0.0f);
    opposingStrength.fill(0.0f);
    status.fill(StatusNeutral);
    weight.fill(1.0f);
}

bool SAIMap::Buffer::complete() const
{
    return balance.values() && temperature.values() && staticTemperature.values() && ownStrength.values() &&
           opposingStrength.values() && status.values() && cells.values() && weight.values();
}

// The initializers use this->columns and this->rows because the parameters of the same name may be
// negative, while the members are held at 0 or more. A dimension of 0 gives a cell size of 0
// instead of a division by zero. The cell radius is half the diagonal: cells of 40 by 30 give 25.
SAIMap::SAIMap(i32 side, i32 columns, i32 rows, f32 minX, f32 minZ, f32 maxX, f32 maxZ,
               const TemperatureTreeModifiers* modifiers)
    : side(side), columns(std::max(columns, 0)), rows(std::max(rows, 0)), minX(minX), minZ(minZ), maxX(maxX),
      maxZ(maxZ), cellSizeX(this->columns ? (maxX - minX) / f32(this->columns) : 0.0f),
      cellSizeZ(this->rows ? (maxZ - minZ) / f32(this->rows) : 0.0f),
      cellRadius(std::sqrt(cellSizeX * cellSizeX * 0.25f + cellSizeZ * cellSizeZ * 0.25f)),
      thresholdSpeed(FLT_MAX), buffers{Buffer(this->columns, this->rows), Buffer(this->columns, this->rows)},
      scratch(u32(this->columns), u32(this->rows)),
      modifiers(modifiers ? modifiers : &TemperatureTreeModifiers::getDefault()), world(&aiWorldMapObjects())
{
    // One failed layer allocation or an empty grid makes the map incomplete; update then returns
    // true at once without touching a layer.
    complete = buffers[0].complete() && buffers[1].complete() && scratch.values() && cellCount() > 0;
}

SAIMap::~SAIMap() = default;

// With 32 columns over 0 to 4096, x = 200 gives 1.56 and column 1, while x = 4096 gives 32 and is
// refused. Truncation toward zero means that a position less than one cell below the lower edge
// still lands in cell 0. Both outputs are written even when the result is false.
bool SAIMap::worldToCell(i32& column, i32& row, Vec3 position) const
{
    const f32 u = (position.x - minX) / (maxX - minX);
    const f32 v = (position.z - minZ) / (maxZ - minZ);
    // Truncated toward zero; past the integers held to their ends, not a number -1.
    const auto truncated = [](f32 x)
    {
        if (std::isnan(x)) return -1;
        if (x <= -2147483648.0f) return INT32_MIN;
        if (x >= 2147483647.0f) return INT32_MAX;
        return i32(x);
    };
    column = truncated(f32(columns) * u);
    row = truncated(f32(rows) * v);
    return column >= 0 && column < columns && row >= 0 && row < rows;
}

// Security starts at 1 because addObject multiplies the healths into it; from 0 it would stay 0.
// The other entries that addObject writes are sums.
void SAIMap::resetConditionals(Table& own, Table& opposing)
{
    for (Table* t : {&own, &opposing})
    {
        t->fill(0.0f);
        (*t)[Security] = 1.0f;
        (*t)[UnitConstant] = 1.0f;
    }
}

// A held cell resists change: an owned one with own units in it stays owned at a balance of -0.3,
// and turns hostile only once they are gone and opposing ones are there. Without units it falls
// back to neutral when the balance drops below 0.001. A neutral cell is taken only if the other
// side has no units in it. False leaves out unwritten.
bool SAIMap::nextStatus(StatusMapStatus previous, f32 b, i32 own, i32 opposing, StatusMapStatus& out)
{
    const bool units = own > 0 || opposing > 0;
    if (previous == StatusUnknown) return false;
    // Comparisons with a NaN are false, so the switch below would change the status on a
    // meaningless balance; the cell keeps its previous one instead.
    if (std::isnan(b))
    {
        out = previous;
        return previous == StatusOwned || previous == StatusHostile || previous == StatusNeutral;
    }
    switch (previous)
    {
    case StatusOwned:
        if (!units) out = b >= 0.001f ? StatusOwned : StatusNeutral;
        else out = b >= 0.0f || own > 0 ? StatusOwned : StatusHostile;
        return true;
    case StatusHostile:
        if (!units) out = b <= -0.001f ? StatusHostile : StatusNeutral;
        else out = b <= 0.0f || opposing > 0 ? StatusHostile : StatusOwned;
        return true;
    case StatusNeutral:
        if (b > 0.0f) out = opposing == 0 ? StatusOwned : StatusNeutral;
        else if (b < 0.0f) out = own == 0 ? StatusHostile : StatusNeutral;
        else out = StatusNeutral;
        return true;
    default: return false;
    }
}

// Keeps the n best cells in a heap with the weakest on top, so one comparison rejects most
// candidates in a large layer. For the values 3, 5, 5, 1 and n = 2 the second 5 pushes out the 3,
// and the result is cells 1 and 2. Places that no cell fills hold -1, at the end.
void SAIMap::findBestCells(const MapLayer& layer, i32 n, i32* out)
{
    if (n <= 0 || !out) return;
    struct Pair
    {
        i32 cell;
        f32 value;
    };
    // The top is the smallest value; of equal values the later cell, so earlier cells rank first.
    const auto above = [](const Pair& a, const Pair& b)
    { return a.value != b.value ? a.value > b.value : a.cell < b.cell; };
    std::vector<Pair> heap(size_t(n), Pair{-1, -1e20f});
    f32 lowest = -1e20f;
    const size_t count = layer.size();
    for (size_t i = 0; i < count; ++i)
    {
        const f32 v = layer[i];
        // Written as a negation so that a NaN is skipped as well. A value equal to the weakest one
        // does not replace it, which keeps the earlier cell.
        if (!(v > lowest)) continue;
        std::pop_heap(heap.begin(), heap.end(), above);
        heap.back() = Pair{i32(i), v};
        std::push_heap(heap.begin(), heap.end(), above);
        lowest = heap.front().value;
    }
    // Each pop yields the weakest remaining cell, so the output is filled from its end to put the
    // best one first.
    for (i32 k = n - 1; k >= 0; --k)
    {
        std::pop_heap(heap.begin(), heap.end(), above);
        out[k] = heap.back().cell;
        heap.pop_back();
    }
}

// The trailing parentheses zero the counters. A failed allocation is logged and the pass goes on
// with null, which the counting helpers accept.
std::unique_ptr<u8[]> SAIMap::newCounts() const
{
    std::unique_ptr<u8[]> counts(new (std::nothrow) u8[cellCount()]());
    if (!counts) KV_LOG_AT(LogError) << "AI::Allocation failed";
    return counts;
}

// The clock is checked between rows, so a row is finished or not begun. On a timeout the row
// number is kept in progress.position and the next call goes on from there; fn does not run twice
// for a cell within a stage.
template <class Fn> bool SAIMap::eachRow(i64 deadline, Fn fn)
{
    for (i32 r = progress.position; r < rows; ++r)
    {
        if (mapclock::reached(deadline))
        {
            progress.position = r;
            return false;
        }
        for (i32 c = 0; c < columns; ++c)
            fn(size_t(r) * size_t(columns) + size_t(c));
    }
    return true;
}

// The first stage of each pair has an odd number (9, 11, 13, 17, 19, 21), and the parity picks the
// direction. All layers share the one scratch layer, so the two stages of a pair must stay
// adjacent, and inserting a single stage before them would reverse the directions.
bool SAIMap::blurStage(MapLayer& layer, i64 deadline)
{
    // The even stage of a pair blurs into the scratch layer, the odd one back.
    return progress.stage % 2 == 1 ? blur(layer, scratch, deadline, progress.position)
                                   : blur(scratch, layer, deadline, progress.position);
}

// Runs stages until the deadline and returns true when a pass is complete. False means that the
// next call resumes at the saved stage and position. The deadline is tested after a stage as well,
// so even the stages that do not look at the clock themselves end the call once time is up.
bool SAIMap::update(ISAI& sai, f32 seconds)
{
    // A map without all its parts has nothing to build.
    if (!complete) return true;
    const i64 deadline = mapclock::now() + mapclock::ticksFor(seconds);
    for (;;)
    {
        if (progress.stage < 0 || progress.stage > LastStage) return false;
        if (!runStage(sai, deadline)) return false;
        if (progress.stage == LastStage)
        {
            progress.ownCounts.reset();
            progress.opposingCounts.reset();
            progress.stage = 0;
            progress.position = 0;
            // From here on readers see the new pass. The old front becomes the back buffer, which
            // stage 1 of the next pass starts to clear.
            front = 1 - front;
            return true;
        }
        ++progress.stage;
        // Rows, handles and blurs all start at this position, so a leftover value would make the
        // next stage skip its beginning.
        progress.position = 0;
        if (mapclock::reached(deadline)) return false;
    }
}

bool SAIMap::runStage(ISAI& sai, i64 deadline)
{
    const i32 back = 1 - front;
    Buffer& b = buffers[size_t(back)];
    switch (progress.stage)
    {
    case 0: progress.position = 0; return true;
    case 1:
        if (!eachRow(deadline,
                     [&](size_t i)
                     {
                         b.cells[i].reset();
                         b.balance[i] = 0.0f;
                     }))
            return false;
        resetConditionals(b.own, b.opposing);
        return true;
    case 2:
        return eachRow(deadline,
                       [&](size_t i)
                       {
                           b.ownStrength[i] = 0.0f;
                           b.opposingStrength[i] = 0.0f;
                       });
    case 3:
        // Stages 3 and 4 pass the same handle list, which stage 7 walks and then clears for the
        // next pass.
        if (world) world->collect(0, false, progress.handles);
        return true;
    case 4:
        if (world) world->collect(side, true, progress.handles);
        return true;
    case 5: progress.ownCounts = newCounts(); return true;
    case 6: progress.opposingCounts = newCounts(); return true;
    case 7:
        // The list may be several slices old, so each handle is read again and one that no longer
        // reads is skipped. The clock is checked before an object and not between its occupants; a
        // resumed call therefore adds neither twice.
        for (size_t e = size_t(progress.position); e < progress.handles.size(); ++e)
        {
            if (mapclock::reached(deadline))
            {
                progress.position = i32(e);
                return false;
            }
            const AiHandle handle = progress.handles[e];
            StrategicMapObject object;
            if (!world || !world->read(handle, object)) continue;
            if ((object.typeMask >> ITNoTemperature) & 1u || object.health == 0.0f) continue;
            addObject(handle, object, sai, back);
            AiHandle occupant = world->firstOccupant(handle, side);
            for (i32 n = 0; occupant != NoAiHandle && n < MaxOccupants; ++n)
            {
                StrategicMapObject inner;
                if (world->read(occupant, inner) && !((inner.typeMask >> ITNoTemperature) & 1u) &&
                    inner.health > 0.0f)
                    addObject(occupant, inner, sai, back);
                // Advances for skipped occupants too; otherwise one that cannot be read would hold
                // up the rest of the chain.
                occupant = world->nextOccupant(occupant, side);
            }
        }
        progress.handles.clear();
        return true;
    case 8:
        // Copies the sums into layers of their own, so the blurs that follow leave the cell
        // records as they were added up.
        return eachRow(deadline,
                       [&](size_t i)
                       {
                           b.temperature[i] = b.cells[i].sums[0];
                           b.staticTemperature[i] = b.cells[i].sums[2];
                       });
    case 9:
    case 10: return blurStage(b.temperature, deadline);
    case 11:
    case 12: return blurStage(b.staticTemperature, deadline);
    case 13:
    case 14: return blurStage(b.balance, deadline);
    case 15:
    {
        // Combines the front buffer's statuses with the balance blurred in stages 13 and 14 and
        // the unblurred unit counts, so it has to follow both. Where nextStatus gives no answer,
        // the back buffer keeps the value it already had.
        const StatusMap& previous = buffers[size_t(front)].status;
        return eachRow(deadline,
                       [&](size_t i)
                       {
                           StatusMapStatus s;
                           if (nextStatus(previous[i], b.balance[i], countAt(progress.ownCounts.get(), i),
                                          countAt(progress.opposingCounts.get(), i), s))
                               b.status[i] = s;
                       });
    }
    case 16: return eachRow(deadline, [&](size_t i) { b.weight[i] = b.cells[i].weights[0]; });
    case 17:
    case 18: return blurStage(b.weight, deadline);
    case 19:
    case 20: return blurStage(b.ownStrength, deadline);
    case 21:
    case 22: return blurStage(b.opposingStrength, deadline);
    case 23: sai.computeConditionals(b.own, b.opposing); return true;
    default: return true;
    }
}

// Adds one object to its cell in the back buffer and to one side's conditional table. An object
// outside the map is dropped before anything is changed.
void SAIMap::addObject(AiHandle handle, const StrategicMapObject& object, ISAI& sai, i32 back)
{
    i32 column, row;
    if (!worldToCell(column, row, object.position)) return;
    Buffer& b = buffers[size_t(back)];
    const size_t cell = size_t(row) * size_t(columns) + size_t(column);
    CellTemperature& record = b.cells[cell];
    // Kept so that the last line can report this object's share alone: a sum that goes from 2.0 to
    // 3.5 gives the object a temperature of 1.5.
    const f32 s0 = record.sums[0];

    bool own = sai.isOwnSide(object.side);
    bool opposing = sai.isEnemySide(object.side);
    const bool neutral = !own && !opposing;
    f32 factor = 0.75f;
    if (neutral)
    {
        // An object of neither side is treated according to who held the cell in the last finished
        // pass: as own in an owned cell, as opposing in a hostile or neutral one. This affects
        // only the temperature records; strengths, balance and conditionals stay closed to it.
        const StatusMapStatus status = buffers[size_t(front)].status[cell];
        own = status == StatusOwned;
        opposing = status == StatusHostile || status == StatusNeutral;
    }
    else if (object.hasUnit && object.rootPlayerControl)
        factor = 1.0f;

    f32 s[CSTNumberOfTypes] = {};
    f32 total = 0.0f;
    if (object.hasUnit)
        for (i32 k = 0; k < CSTNumberOfTypes; ++k)
        {
            s[k] = std::max(object.strengths[size_t(k)], 0.0f);
            total += s[k];
        }

    // For a neutral object this may name a table it must not change, which is why every write
    // through x below is guarded by the neutral test.
    Table& x = own ? b.own : b.opposing;
    if (!neutral)
    {
        if (object.hasUnit) saturatingIncrement(own ? progress.ownCounts.get() : progress.opposingCounts.get(), cell);
        (own ? b.ownStrength : b.opposingStrength)[cell] += total;
        // A product, not a sum: healths of 0.5 and 0.8 bring the entry from 1 to 0.4.
        x[Security] *= object.health;
        if (object.hasUnit)
        {
            const f32 attack = object.strategicStrengths[0], defence = object.strategicStrengths[1];
            x[AverageStrategicStrength] += (attack + defence) / 2.0f;
            x[AttackStrategicStrength] += attack;
            x[DefenceStrategicStrength] += defence;
        }
    }

    const TemperatureTreeModifiers& m = *modifiers;
    const f32 bt = object.basicTemperature;
    const bool mobile = object.mobile;
    const bool naval = (object.typeMask >> ITNaval) & 1u;
    const bool sided = own || opposing;
    const f32 sign = own ? 1.0f : -1.0f;
    // Every set type bit contributes on its own, so an object with both the ground and the naval
    // bit moves the balance by 2 + 4 = 6 and adds its strengths under both.
    for (i32 bit = 0; bit <= 28; ++bit)
    {
        if (!((object.typeMask >> bit) & 1u)) continue;
        const f32 h = object.health;
        switch (bit)
        {
        case ITProduction: record.addStrengths(m, 34, s, factor, h); break;
        case ITAmmunition: record.add(m, 40, bt * factor, h); break;
        case ITRepair: record.add(m, 39, bt * factor, h); break;
        case ITAir:
            if (sided) record.addStrengths(m, own ? (mobile ? 22 : 21) : (mobile ? 28 : 27), s, factor, h);
            if (!neutral)
            {
                b.balance[cell] += sign;
                x[Bomber] += s[CSTHeavyArmour];
                x[Air] += total;
                x[AntiAir] += s[CSTAir];
                x[AntiTank] += s[CSTHeavyArmour];
            }
            break;
        case ITGround:
            if (sided) record.addStrengths(m, own ? (mobile ? 18 : 17) : (mobile ? 24 : 23), s, factor, h);
            if (!neutral)
            {
                b.balance[cell] += 2.0f * sign;
                x[AntiAir] += s[CSTAir];
                x[AntiTank] += s[CSTHeavyArmour];
                if (object.hasStrengthType && object.strengthType == CSTHeavyArmour) x[HeavyAttack] += s[CSTHeavyArmour];
                // The constructor sets the threshold to FLT_MAX, so practically nothing counts as
                // fast until it is lowered.
                if (mobile && object.maxSpeed >= thresholdSpeed) x[FastAttack] += total;
            }
            break;
        case ITNaval:
            if (sided) record.addStrengths(m, own ? (mobile ? 20 : 19) : (mobile ? 26 : 25), s, factor, h);
            if (!neutral)
            {
                b.balance[cell] += 4.0f * sign;
                if (object.hasStrengthType && object.strengthType == CSTNavalArmour) x[HeavyNaval] += s[CSTNavalArmour];
                x[Naval] += total;
                x[AntiAir] += s[CSTAir];
            }
            break;
        case ITControlpoint: record.addStrengths(m, 37, s, factor, h); break;
        case ITRadar: record.add(m, 35, bt * factor, h); break;
        case ITAirfield:
            record.add(m, 33, bt * factor, h);
            // Counts objects rather than strength: a mobile naval object with the airfield bit
            // adds one.
            if (!neutral && mobile && naval) x[Carrier] += 1.0f;
            break;
        case ITTransportation:
            if (!neutral && mobile && naval) x[LCVP] += 1.0f;
            break;
        case ITArtillery:
            if (sided) record.addStrengths(m, own ? 9 : 10, s, factor, h);
            if (!neutral) x[Artillery] += total;
            break;
        case ITCover:
            if (object.hasCover) record.add(m, 29, object.cover * factor, h);
            break;
        case ITEditors: record.add(m, 31, bt * factor, h); break;
        case ITSoldier:
            if (!neutral) x[Infantry] += total;
            break;
        default: break;
        }
    }
    if (world) world->setTemperature(handle, record.sums[0] - s0);
}

std::unique_ptr<SAIMapDebugView> SAIMap::createDebugView(i32 kind)
{
    if (kind < 0 || kind > 7) return nullptr;
    rend::IRenderer* renderer = rend::getRenderer();
    rend::ITexture* made = renderer ? renderer->createTexture(u32(columns), u32(rows), 1, rend::TF_RGB_888,
                                                              rend::TexFlagCreateNow, "SAIMapDebugView", nullptr)
                                    : nullptr;
    // A texture of another kind fails the cast and is released here. Otherwise the view takes it
    // over and releases it in its destructor.
    auto* texture = dynamic_cast<rend::ITexture2D*>(made);
    if (!texture)
    {
        if (made) made->release();
        KV_LOG_AT(LogError) << "AI::Allocation failed";
        return nullptr;
    }
    return std::make_unique<SAIMapDebugView>(*this, kind, texture);
}

SAIMapDebugView::SAIMapDebugView(const SAIMap& map, i32 kind, rend::ITexture2D* texture)
    : map(map), kind(kind), texture(texture)
{
    if (texture) quad = std::make_unique<rend::ScreenQuad>(texture, Vec2(0.0f, 0.0f), Vec2(0.0f, 0.0f), 1, Opacity);
}

SAIMapDebugView::~SAIMapDebugView()
{
    // The quad was built on the texture, so it goes first.
    quad.reset();
    if (texture) texture->release();
}

void SAIMapDebugView::writePixels(u8* pixels) const
{
    const i32 f = map.getFront();
    const size_t cells = size_t(map.getColumns()) * size_t(map.getRows());
    for (size_t i = 0; i < cells; ++i)
    {
        u8* px = pixels + 3 * i;
        // Starting from black leaves a cell of unknown status, or a NaN balance, visibly dark.
        px[0] = px[1] = px[2] = 0;
        switch (kind)
        {
        // The factor stretches the ramp: a temperature of 3 becomes 1.5, and all three colours are
        // full at 6.
        case 0: ramp(map.getTemperature(f)[i] * 0.5f, px); break;
        case 1: ramp(map.getStaticTemperature(f)[i] * 0.5f, px); break;
        case 2: ramp(map.getCells(f)[i].sums[1] * 0.5f, px); break;
        case 3: ramp(map.getOwnStrength(f)[i] * 0.5f, px); break;
        case 4: ramp(map.getOpposingStrength(f)[i] * 0.5f, px); break;
        case 5:
        {
            const f32 v = map.getBalance(f)[i];
            if (v < 0.0f) px[2] = u8(std::min(-v, 1.0f) * 255.0f);
            else if (v >= 0.0f) px[1] = u8(std::min(v, 1.0f) * 255.0f);
            break;
        }
        case 6:
            switch (map.getStatus(f)[i])
            {
            case StatusOwned: px[1] = 255; break;
            case StatusHostile: px[2] = 255; break;
            case StatusNeutral: px[0] = 255; break;
            default: break;
            }
            break;
        case 7: px[0] = px[1] = px[2] = u8(std::clamp(map.getWeight(f)[i], 0.0f, 1.0f) * 255.0f); break;
        default: break;
        }
    }
}

void SAIMapDebugView::refresh()
{
    rend::LockInfo info;
    if (texture && texture->lock(nullptr, rend::TF_RGB_888, 0, &info, 0) && info.bits)
    {
        const size_t columns = size_t(map.getColumns());
        // Pixels are built without gaps and copied row by row, since the texture may pad its rows.
        // With 10 columns a row has 30 bytes; at a pitch of 32, row 2 begins at byte 64, not 60.
        std::vector<u8> pixels(columns * size_t(map.getRows()) * 3);
        writePixels(pixels.data());
        // Rows go at the texture's pitch (tight when the lock gives none).
        const size_t pitch = info.pitch > 0 ? size_t(info.pitch) : columns * 3;
        for (i32 r = 0; r < map.getRows(); ++r)
            std::copy_n(pixels.data() + size_t(r) * columns * 3, columns * 3,
                        static_cast<u8*>(info.bits) + size_t(r) * pitch);
        texture->unlock(0);
    }
    // Drawn even when the lock failed, with whatever the texture already holds.
    draw();
}

void SAIMapDebugView::draw()
{
    if (quad) quad->draw();
}

void SAIMapDebugView::place(const Vec2& position, const Vec2& size)
{
    // Without a texture there is no quad, and placing the view does nothing, just like drawing it.
    if (!quad) return;
    quad->setPosition(position);
    quad->setSize(size);
}
} // namespace vesk::tyr3::ai
