vs.1.1
; Shadow texture generation: casters drawn from the light's side; the colour comes from
; the texture factor.
; c0-c3  object to light view (transposed rows)
; c4-c7  light projection (transposed rows)
m4x4 r0, v0, c0
m4x4 oPos, r0, c4
