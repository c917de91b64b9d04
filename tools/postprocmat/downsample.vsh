vs_1_1
; The bright pass's four taps, one, respectively three, full-size texels from the corner of the
; quarter-size pixel: each lands between four texels, so together they average a 4 x 4 box.
; c4: ScreenDimsInv
dcl_position v0
def c0, 2, -2, 0, 0
def c1, -1, 1, 0, 1
def c2, 1, 1, 3, 1
def c3, 1, 3, 3, 3
mul r1, v0, c0
add oPos, r1, c1
mov r0, c4
mad oT0.xy, r0, c2, v0
mad oT1.xy, r0, c2.zw, v0
mad oT2.xy, r0, c3, v0
mad oT3.xy, r0, c3.zw, v0
