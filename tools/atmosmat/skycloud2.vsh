vs_1_1
; The cloud dome with two layers: each cloud texture at the dome's coordinates drifting by the
; first scroll and again at twice their density drifting by the second; the first layer's weight
; in oD0.w and the share clear of the haze in oD1.w.
; c0-c3: grWorldViewProj; c4: skyCloudScroll1; c5: skyCloudScroll2; c6: skyHazeScale;
; c7: skyBlendWeights0
dcl_position v0
dcl_texcoord v1
def c8, 1, 0, 0, 2
dp4 oPos.x, v0, c0
dp4 oPos.y, v0, c1
dp4 oPos.z, v0, c2
dp4 oPos.w, v0, c3
add oT0.xy, v1, c4
mad oT1.xy, v1, c8.w, c5
add oT2.xy, v1, c4
mad oT3.xy, v1, c8.w, c5
mov oD0.w, c7.w
add r1.x, c8.x, -v1.y
add r1.x, r1.x, c6.y
mul r1.x, r1.x, r1.x
mul oD1.w, r1.x, c6.x
