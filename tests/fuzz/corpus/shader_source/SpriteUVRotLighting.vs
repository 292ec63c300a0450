vs.1.1
; Upright particle quads with the texture turned by the angle, lit by one directional
; light (the direction to the camera stands for the normal).
; v0 centre, v5 colour, v7 corner offset, v8 sine and cosine of the angle,
; v9 texture coordinates.
; c0-c3 view rotation (transposed), c4-c7 projection (transposed),
; c8 (0, 1, 0, 0.5), c9 camera position,
; c17 ambient colour, c18 direction towards the light, c19 light colour,
; c26 second texture: u and v scale, u and v offset.
add r0, v0, -c9
mov r0.w, c8.y
m4x4 r1, r0, c0
add r1.xy, r1, v7
m4x4 oPos, r1, c4
add r4, c9, -v0
dp3 r5.x, r4, r4
rsq r5.x, r5.x
mul r4, r4, r5.x
dp3 r5.y, r4, c18
max r5.y, r5.y, c8.x
mad r6, c19, r5.y, c17
mul oD0.xyz, v5, r6
mov oD0.w, v5.w
add r2.xy, v9, -c8.w
mul r3.xy, r2.x, v8.yx
mul r7.xy, r2.y, v8.xy
add r3.x, r3.x, -r7.x
add r3.y, r3.y, r7.y
add oT0.xy, r3, c8.w
mov oT0.z, v9.z
mad oT1.xy, v9, c26, c26.zw
