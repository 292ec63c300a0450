vs.1.1
; Shadow texture generation: objects drawn in one flat colour.
; c0-c3  light view-projection matrix (transposed rows)
; c4     shadow colour
m4x4 oPos, v0, c0
mov oD0, c4
