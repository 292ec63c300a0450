vs.1.1
; Camera-facing particle quads with vertex fog.
; v0 centre, v5 colour, v7 corner offset, v8 sine and cosine of the angle,
; v9 texture coordinates.
; c0-c3 view rotation (transposed), c4-c7 projection (transposed),
; c8 (0, 1, 0, 0.5), c9 camera position,
; c10 fog start, fog end, 255, 1 / (end - start),
; c26 second texture: u and v scale, u and v offset.
add r0, v0, -c9
mov r0.w, c8.y
m4x4 r1, r0, c0
mul r2.xy, v7.x, v8.yx
mul r3.xy, v7.y, v8.xy
add r1.x, r1.x, r2.x
add r1.x, r1.x, -r3.x
add r1.y, r1.y, r2.y
add r1.y, r1.y, r3.y
m4x4 oPos, r1, c4
; fog factor: 1 at the fog start, 0 at its end
add r4.x, c10.y, -r1.z
mul oFog.x, r4.x, c10.w
mov oD0, v5
mov oT0, v9
mad oT1.xy, v9, c26, c26.zw
