subshader "Ground Patch" PatchTerrain/Single {
  texture "a b";
  tint 1 0.5 0.25;
}
