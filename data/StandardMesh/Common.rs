// Shaders shared by the standard meshes: "StandardMesh/Common/<block>".
// Each block names its builder; the keys are the StandardMesh builder's.

subshader Default StandardMesh/Default {
    texture "texture/defaultTexture";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
    materialSpecular 0.2 0.2 0.2 1;
    materialSpecularPower 16;
}

subshader TwoSided StandardMesh/Default {
    texture "texture/defaultTexture";
    lighting true;
    twosided true;
}

/* Glass and other see-through surfaces: blended, drawn after the solid ones,
   without writing depth. */
subshader Transparent StandardMesh/Default {
    texture "texture/defaultTexture";
    transparent true;
    depthWrite false;
    blendSrc sourceAlpha;
    blendDest invSourceAlpha;
}

subshader AlphaTested StandardMesh/Default {
    texture "texture/defaultTexture";
    alphaTestRef 0.5;
    twosided true;
}
