// Shaders of the sample level's meshes and sky: "StandardMesh/Sample/Materials/<block>".

subshader Bricks StandardMesh/Default {
    texture "Kv2031/Levels/Sample/Textures/Bricks";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}

subshader Roof StandardMesh/Default {
    texture "Kv2031/Levels/Sample/Textures/Roof";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}

subshader Planks StandardMesh/Default {
    texture "Kv2031/Levels/Sample/Textures/Planks";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}

subshader Camouflage StandardMesh/Default {
    texture "Kv2031/Levels/Sample/Textures/Camouflage";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}

subshader Steel StandardMesh/Default {
    texture "Kv2031/Levels/Sample/Textures/Steel";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}

subshader SkyDome StandardMesh/Default {
    texture "Kv2031/Levels/Sample/Textures/Sky";
    lighting false;
    twosided true;
    depthWrite false;
}

subshader Clouds StandardMesh/Default {
    texture "Kv2031/Levels/Sample/Textures/Clouds";
    lighting false;
    twosided true;
    transparent true;
    depthWrite false;
    blendSrc sourceAlpha;
    blendDest invSourceAlpha;
}
