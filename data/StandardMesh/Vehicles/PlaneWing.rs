// The shader of StandardMesh/Vehicles/PlaneWing.sm (written by scripts/make-sample-level.py).

subshader plane_wing StandardMesh/Default {
    texture "Kv2031/Levels/Sample/Textures/Camouflage";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}
