// Shaders of the sample soldier's body parts, kit, weapons and packs: "StandardMesh/Soldier/Materials/<block>"
// (written by scripts/make-sample-soldier.py).

subshader Uniform StandardMesh/Default {
    texture "texture/Soldier/Uniform.tga";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}

subshader Trousers StandardMesh/Default {
    texture "texture/Soldier/Trousers.tga";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}

subshader Skin StandardMesh/Default {
    texture "texture/Soldier/Skin.tga";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}

subshader Face StandardMesh/Default {
    texture "texture/Soldier/Face.tga";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}

subshader Boots StandardMesh/Default {
    texture "texture/Soldier/Boots.tga";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}

subshader Gloves StandardMesh/Default {
    texture "texture/Soldier/Gloves.tga";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}

subshader Webbing StandardMesh/Default {
    texture "texture/Soldier/Webbing.tga";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}

subshader GunMetal StandardMesh/Default {
    texture "texture/Soldier/GunMetal.tga";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}

subshader BladeSteel StandardMesh/Default {
    texture "texture/Soldier/BladeSteel.tga";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}

subshader Black StandardMesh/Default {
    texture "texture/Soldier/Black.tga";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}

subshader Olive StandardMesh/Default {
    texture "texture/Soldier/Olive.tga";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}

subshader MedPack StandardMesh/Default {
    texture "texture/Soldier/MedPack.tga";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}

subshader VestTeam1 StandardMesh/Default {
    texture "texture/Soldier/VestTeam1.tga";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}

subshader HelmetTeam1 StandardMesh/Default {
    texture "texture/Soldier/HelmetTeam1.tga";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}

subshader VestTeam2 StandardMesh/Default {
    texture "texture/Soldier/VestTeam2.tga";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}

subshader HelmetTeam2 StandardMesh/Default {
    texture "texture/Soldier/HelmetTeam2.tga";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}
