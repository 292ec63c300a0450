// A side's strategic map: a grid of cells over the level holding what the side knows of both
// sides' presence, strength, temperature and cell status, and the side-wide figures strategy
// conditions read. Every layer a pass writes exists twice: readers use the front buffer (the
// last completed pass) while update() builds the back buffer in time slices; the buffers swap
// when a pass ends.
//
//   SAIMap map(1, 1, 1, 0.0f, 0.0f, 4096.0f, 4096.0f, nullptr);   // default tree factors
//   map.setWorld(&objects);                                        // else the AI world
//   while (!map.update(sai, 0.002f)) {}                            // one pass
//   f32 heat = map.getTemperature(map.getFront())[0];
//
// Main thread only.
#pragma once

#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/ISAI.h"
#include "ai/strategic/StrategicGrid.h"
#include "ai/strategic/StrategyCondition.h"
#include "foundation/MathTypes.h"

#include <array>
#include <memory>
#include <vector>

namespace vesk::tyr3::rend
{
class ITexture2D;
class ScreenQuad;
} // namespace vesk::tyr3::rend

namespace vesk::tyr3::ai
{
struct TemperatureTreeModifiers;

// What the map reads of one AI object as a side knows it. A component that is absent leaves
// its values unread.
struct StrategicMapObject
{
    Vec3 position;
    f32 health = 1.0f; // 0 for a destroyed object
    i32 side = 0;
    u32 typeMask = 0; // bits numbered by InformationType
    f32 basicTemperature = 0.0f;
    // Component 0: the object's combat-strength type.
    bool hasStrengthType = false;
    i32 strengthType = CSTInfantry;
    // Component 1: the cover value of its unit.
    bool hasCover = false;
    f32 cover = 0.0f;
    // Component 2 (movement): present for a mobile object.
    bool mobile = false;
    f32 maxSpeed = 0.0f;
    // Component 3 (unit): strengths per combat-strength type, the strategic strengths (attack,
    // defence) and whether a player sits in its root player-control object.
    bool hasUnit = false;
    std::array<f32, CSTNumberOfTypes> strengths{};
    std::array<f32, 2> strategicStrengths{};
    bool rootPlayerControl = false;
    // What the object is worth to an area's census: base value times value factor.
    f32 baseValue = 0.0f;
    f32 valueFactor = 1.0f;
    bool air = false;
    // Not a soldier; its AI vehicle type (the search-map vehicle), -1 without a movement
    // part; and its size (the shape's radius).
    bool vehicle = false;
    i32 unitKind = -1;
    f32 size = 0.0f;
};

// The AI objects the map counts: the handles of a side index's object grids and what a handle
// names.
class StrategicMapWorld
{
public:
    virtual ~StrategicMapWorld() = default;
    // Appends the handles of the side index's grids (units first, then the other objects).
    // With purgeWeak the objects whose health is below 0.1 leave those grids and are not
    // appended.
    virtual void collect(i32 sideIndex, bool purgeWeak, std::vector<AiHandle>& out) = 0;
    // False for a handle that names nothing.
    virtual bool read(AiHandle handle, StrategicMapObject& out) = 0;
    // Stores the temperature the map found for the object.
    virtual void setTemperature(AiHandle handle, f32 temperature) = 0;
    // The occupants of an object as the side sees them; NoAiHandle ends the chain.
    virtual AiHandle firstOccupant(AiHandle handle, i32 side) = 0;
    virtual AiHandle nextOccupant(AiHandle occupant, i32 side) = 0;
    // The side owning the control point of the index; 0 for nobody or no such point.
    virtual i32 getControlPointOwner(i32) { return 0; }
};

class SAIMapDebugView;

class SAIMap
{
public:
    using Table = ConditionalTable;
    // The largest number of own or opposing objects a cell counts.
    static constexpr i32 CountLimit = 255;
    static constexpr i32 LastStage = 24;

    // Without modifiers the map uses the program's default tree factors (all 1.0).
    SAIMap(i32 side, i32 columns, i32 rows, f32 minX, f32 minZ, f32 maxX, f32 maxZ,
           const TemperatureTreeModifiers* modifiers);
    ~SAIMap();
    SAIMap(const SAIMap&) = delete;
    SAIMap& operator=(const SAIMap&) = delete;

    // False when a part could not be allocated; such a map runs no pass.
    bool isComplete() const { return complete; }

    // The cell of a horizontal position (x, z); false outside the rectangle. The outputs are
    // written in every case.
    bool worldToCell(i32& column, i32& row, Vec3 position) const;
    void setTemperatureTreeModifiers(const TemperatureTreeModifiers& m) { modifiers = &m; }
    const TemperatureTreeModifiers& getTemperatureTreeModifiers() const { return *modifiers; }
    // The speed from which a mobile ground unit counts as a fast attacker. Until it is set no
    // unit reaches it.
    f32 setThresholdSpeed(f32 speed) { return thresholdSpeed = speed; }
    f32 getThresholdSpeed() const { return thresholdSpeed; }
    // The map keeps its size: the dimension settings change nothing.
    void setMapXDimension(i32) {}
    void setMapYDimension(i32) {}
    // The objects the pass counts; the AI world's unless set.
    void setWorld(StrategicMapWorld* objects) { world = objects; }

    // Both tables 0.0 but Security and UnitConstant 1.0.
    static void resetConditionals(Table& own, Table& opposing);
    // One time slice of the pass (seconds of wall clock); true when the pass ended and the
    // buffers swapped.
    bool update(ISAI& sai, f32 seconds);
    // The indexes of the n cells with the largest values, largest first; -1 where no cell
    // is left. Among equal values the earlier cell ranks first.
    static void findBestCells(const MapLayer& layer, i32 n, i32* out);
    // A debug view of layer kind 0..7 (a texture of columns x rows and its quad); null for
    // another kind or when the renderer cannot make it.
    std::unique_ptr<SAIMapDebugView> createDebugView(i32 kind);

    // The new status of a cell from its previous one, the blurred balance and the counts of
    // own and opposing objects; false when the status is not written (an Unknown cell).
    static bool nextStatus(StatusMapStatus previous, f32 balance, i32 own, i32 opposing, StatusMapStatus& out);

    // ---- readers: buffer 0 or 1, normally getFront()
    i32 getSide() const { return side; }
    i32 getColumns() const { return columns; }
    i32 getRows() const { return rows; }
    f32 getCellRadius() const { return cellRadius; }
    i32 getFront() const { return front; }
    i32 getStage() const { return progress.stage; }
    const Table& getOwnConditionals(i32 buffer) const { return buffers[size_t(buffer & 1)].own; }
    const Table& getOpposingConditionals(i32 buffer) const { return buffers[size_t(buffer & 1)].opposing; }
    const MapLayer& getBalance(i32 buffer) const { return buffers[size_t(buffer & 1)].balance; }
    const MapLayer& getTemperature(i32 buffer) const { return buffers[size_t(buffer & 1)].temperature; }
    const MapLayer& getStaticTemperature(i32 buffer) const
    {
        return buffers[size_t(buffer & 1)].staticTemperature;
    }
    const MapLayer& getOwnStrength(i32 buffer) const { return buffers[size_t(buffer & 1)].ownStrength; }
    const MapLayer& getOpposingStrength(i32 buffer) const
    {
        return buffers[size_t(buffer & 1)].opposingStrength;
    }
    const StatusMap& getStatus(i32 buffer) const { return buffers[size_t(buffer & 1)].status; }
    StatusMap& getStatus(i32 buffer) { return buffers[size_t(buffer & 1)].status; }
    const Grid<CellTemperature>& getCells(i32 buffer) const { return buffers[size_t(buffer & 1)].cells; }
    const MapLayer& getWeight(i32 buffer) const { return buffers[size_t(buffer & 1)].weight; }

private:
    struct Buffer
    {
        Buffer(i32 columns, i32 rows);
        bool complete() const;

        Table own;
        Table opposing;
        MapLayer balance, temperature, staticTemperature, ownStrength, opposingStrength;
        StatusMap status;
        Grid<CellTemperature> cells;
        MapLayer weight;
    };
    struct Progress
    {
        i32 stage = 0;
        i32 position = 0;
        std::vector<AiHandle> handles;
        std::unique_ptr<u8[]> ownCounts;
        std::unique_ptr<u8[]> opposingCounts;
    };

    // Runs the current stage; false when the deadline cut it short.
    bool runStage(ISAI& sai, i64 deadline);
    // fn(row) for the rows from the saved position; false when the deadline was reached.
    template <class Fn> bool eachRow(i64 deadline, Fn fn);
    bool blurStage(MapLayer& layer, i64 deadline);
    void addObject(AiHandle handle, const StrategicMapObject& object, ISAI& sai, i32 back);
    std::unique_ptr<u8[]> newCounts() const;
    size_t cellCount() const { return size_t(columns) * size_t(rows); }

    i32 side;
    i32 columns;
    i32 rows;
    f32 minX, minZ, maxX, maxZ;
    f32 cellSizeX, cellSizeZ;
    f32 cellRadius;
    f32 thresholdSpeed;
    i32 front = 0;
    std::array<Buffer, 2> buffers;
    MapLayer scratch;
    Progress progress;
    const TemperatureTreeModifiers* modifiers;
    StrategicMapWorld* world;
    bool complete = false;
};

// One layer of a map's front buffer as a picture: kind 0 temperature, 1 static temperature,
// 2 the dynamic temperature of the cells' records, 3 own strength, 4 opposing strength,
// 5 balance, 6 status, 7 weight.
class SAIMapDebugView
{
public:
    static constexpr f32 Opacity = 0.8f;

    // texture and quad may be null (nothing is drawn then); the view owns both.
    SAIMapDebugView(const SAIMap& map, i32 kind, rend::ITexture2D* texture);
    ~SAIMapDebugView();
    SAIMapDebugView(const SAIMapDebugView&) = delete;
    SAIMapDebugView& operator=(const SAIMapDebugView&) = delete;

    // Writes columns x rows pixels of three bytes (b0, b1, b2), rows tightly packed.
    void writePixels(u8* pixels) const;
    // Recolours the texture from the front buffer, then draws.
    void refresh();
    void draw();
    // Placement in screen fractions.
    void place(const Vec2& position, const Vec2& size);

    i32 getKind() const { return kind; }
    rend::ITexture2D* getTexture() const { return texture; }
    rend::ScreenQuad* getQuad() const { return quad.get(); }

private:
    const SAIMap& map;
    i32 kind;
    rend::ITexture2D* texture;
    std::unique_ptr<rend::ScreenQuad> quad;
};
} // namespace vesk::tyr3::ai
