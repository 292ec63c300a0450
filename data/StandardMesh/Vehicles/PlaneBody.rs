// The shader of StandardMesh/Vehicles/PlaneBody.sm (written by scripts/make-sample-level.py).

subshader plane_body StandardMesh/Default {
    texture "Kv2031/Levels/Sample/Textures/Camouflage";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}
