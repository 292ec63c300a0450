// The sample box rifle's shader: "StandardMesh/Samples/Rifle/rifle"
// (written by scripts/make-sample-soldier.py).

subshader rifle StandardMesh/Default {
    texture "texture/Soldier/GunMetal.tga";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}
