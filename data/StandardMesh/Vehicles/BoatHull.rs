// The shader of StandardMesh/Vehicles/BoatHull.sm (written by scripts/make-sample-level.py).

subshader boat_hull StandardMesh/Default {
    texture "Kv2031/Levels/Sample/Textures/Planks";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}
