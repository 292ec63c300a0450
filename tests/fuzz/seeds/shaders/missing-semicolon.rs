subshader A StandardMesh {
  texture a
}
