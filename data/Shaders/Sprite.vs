vs.1.1
; Particle sprites of the translucency sorter.
; c0-c3  view-projection matrix (transposed rows)
; c4     colour scale, multiplied with the vertex colour
; v0 position, v5 colour, v7 texture coordinates
m4x4 oPos, v0, c0
mul oD0, v5, c4
mov oT0.xy, v7
