// Shaders of the sample soldier's body parts: "StandardMesh/Soldier/Materials/<block>"
// (written by scripts/make-sample-soldier.py).

subshader Uniform StandardMesh/Default {
    texture "texture/Soldier/Uniform";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}

subshader Trousers StandardMesh/Default {
    texture "texture/Soldier/Trousers";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}

subshader Skin StandardMesh/Default {
    texture "texture/Soldier/Skin";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}

subshader GunMetal StandardMesh/Default {
    texture "texture/Soldier/GunMetal";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}
