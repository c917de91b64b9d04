vs_1_1
; The vertical blur's taps at -2.24766, -0.444672, 1.33924 and 3 texels from the texel centre.
; c4: BlurParams (texel width, texel height, 0, tap scale)
dcl_position v0
def c0, 2, -2, 0, 0
def c1, -1, 1, 0, 1
def c2, 0.5, -1.74766, 0.5, 0.055328
def c3, 0.5, 1.83924, 0.5, 3.5
mul r1, v0, c0
add oPos, r1, c1
mul r0.xy, c4, c4.w
mad oT0.xy, r0, c2, v0
mad oT1.xy, r0, c2.zw, v0
mad oT2.xy, r0, c3, v0
mad oT3.xy, r0, c3.zw, v0
