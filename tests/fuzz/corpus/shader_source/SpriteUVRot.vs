vs.1.1
; Upright particle quads standing on their centre, with the angle turning the texture
; about its middle instead of the quad.
; v0 centre, v5 colour, v7 corner offset, v8 sine and cosine of the angle,
; v9 texture coordinates.
; c0-c3 view rotation (transposed), c4-c7 projection (transposed),
; c8 (0, 1, 0, 0.5), c9 camera position,
; c26 second texture: u and v scale, u and v offset.
add r0, v0, -c9
mov r0.w, c8.y
m4x4 r1, r0, c0
add r1.xy, r1, v7
m4x4 oPos, r1, c4
mov oD0, v5
; (u, v) - 0.5 turned by the angle, + 0.5
add r2.xy, v9, -c8.w
mul r3.xy, r2.x, v8.yx
mul r4.xy, r2.y, v8.xy
add r3.x, r3.x, -r4.x
add r3.y, r3.y, r4.y
add oT0.xy, r3, c8.w
mov oT0.z, v9.z
mad oT1.xy, v9, c26, c26.zw
