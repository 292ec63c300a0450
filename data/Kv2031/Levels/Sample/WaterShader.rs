// The sample level's water, drawn by the terrain's water passes; its look is set by the
// Water console object (Terrain.con).

subshader WaterVarov PatchTerrain/Water {
}
