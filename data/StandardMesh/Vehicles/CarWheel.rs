// The shader of StandardMesh/Vehicles/CarWheel.sm (written by scripts/make-sample-level.py).

subshader car_wheel StandardMesh/Default {
    texture "Kv2031/Levels/Sample/Textures/Steel";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}
