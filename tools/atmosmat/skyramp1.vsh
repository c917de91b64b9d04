vs_1_1
; The sky dome with one layer: the ramps at the dome's own coordinates, the alpha textures
; drifting by the first scroll; the first layer's weight in oD0.w and the share clear of the haze
; in oD1.w, the haze running from the offset over the range above the horizon.
; c0-c3: grWorldViewProj; c4: skyCloudScroll1; c5: skyCloudScroll2; c6: skyHazeScale;
; c7: skyBlendWeights0
dcl_position v0
dcl_texcoord v1
def c8, 1, 0, 0, 2
dp4 oPos.x, v0, c0
dp4 oPos.y, v0, c1
dp4 oPos.z, v0, c2
dp4 oPos.w, v0, c3
mov oT0.xy, v1
add oT1.xy, v1, c4
mov oD0.w, c8.x
add r1.x, c8.x, -v1.y
add r1.x, r1.x, c6.y
mul r1.x, r1.x, r1.x
mul oD1.w, r1.x, c6.x
