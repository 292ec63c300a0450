vs.1.1
; Lens-flare sprites: the program places the corners over the screen.
; v0 corner in clip space (w is 1), v5 colour, v7 texture coordinates.
mov oPos, v0
mov oD0, v5
mov oT0, v7
