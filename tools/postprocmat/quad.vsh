vs_1_1
; The composites and the copy: clip = (2x - 1, 1 - 2y, 0, 1) over the unit quad; the scene at
; texel centres (half a texel on), the blurred image an eighth of a full-size texel on.
; c4: ScreenDimsInv
dcl_position v0
def c0, 2, -2, 0, 0
def c1, -1, 1, 0, 1
def c2, 0.5, 0.5, 0.125, 0.125
mul r1, v0, c0
add oPos, r1, c1
mov r0, c4
mad oT0.xy, r0, c2, v0
mad oT1.xy, r0, c2.zw, v0
