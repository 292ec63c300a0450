subshader Glass StandardMesh/Default {
    texture "Textures/glass";
    transparent true; twosided 1; alphaTestRef 0.5;
    blendSrc sourceAlpha; blendDest one;
    materialDiffuse 1 0.5 0.25; materialSpecularPower 8;
}
subshader Lake PatchTerrain/Water { }
subshader Ground PatchTerrain/Default { }
