vs_1_1
; The previous frame enlarged about the centre: (uv + half a texel) x (2 - zoom) + (zoom - 1) / 2.
; c4: ScreenDimsInv; c5: MotionBlur ((zoom - 1) / 2, 2 - zoom, 0, amount)
dcl_position v0
def c0, 2, -2, 0, 0
def c1, -1, 1, 0, 1
def c2, 0.5, 0.5, 0, 0
mul r1, v0, c0
add oPos, r1, c1
mad r0.xy, c4, c2, v0
mad oT0.xy, r0, c5.y, c5.x
