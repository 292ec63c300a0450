vs.1.1
; Camera-facing leaf sprites of the trees with vertex fog.
; v0 sprite centre (tree frame), v5 colour, v7 texture coordinates, v8 corner offset.
; c0-c3 world x view (transposed), c4-c7 projection (transposed), c8 tree scale,
; c9 gradient point, c10.x gradient scale, c11 lit colour, c12 shadowed colour,
; c13 inverse crown extents, c14 (1, 0, 0.5, 1), c15 fog start, end, 1 / (end - start), 1.
mov r0, v0
mov r0.w, c14.x
m4x4 r1, r0, c0
mad r1.xy, v8.xy, c8.xy, r1.xy
m4x4 oPos, r1, c4
add r2, v0, -c9
mul r2, r2, c13
dp3 r3.x, r2, r2
mul r3.x, r3.x, c10.x
mul r3.x, r3.x, c10.x
min r3.x, r3.x, c14.x
max r3.x, r3.x, c14.y
add r4, c11, -c12
mad r4, r4, r3.x, c12
mul oD0, r4, v5
mov oT0, v7
; fog factor: 1 at the fog start, 0 at its end
add r5.x, c15.y, -r1.z
mul oFog.x, r5.x, c15.z
