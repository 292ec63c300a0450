vs.1.1
; Particles as point sprites: one vertex per particle.
; v0 centre, v5 colour, v7 half width (twice).
; c0-c3 view rotation (transposed), c4-c7 projection (transposed),
; c8 (0, 1, 0, 0.5), c9 camera position,
; c17.x viewport height x vertical projection scale: the point is
;       half width x c17.x / depth pixels wide.
add r0, v0, -c9
mov r0.w, c8.y
m4x4 r1, r0, c0
m4x4 r2, r1, c4
mov oPos, r2
rcp r3.x, r2.w
mul r3.x, r3.x, v7.x
mul oPts.x, r3.x, c17.x
mov oD0, v5
