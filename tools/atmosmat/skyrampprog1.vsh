vs_1_1
; The sky dome's program for one layer: clip x, y and w from the three rows it is given, the depth
; just inside the far plane; the ramps at the dome's own coordinates, the alpha textures
; drifting by the first scroll; the first layer's weight in oD0.w and the share clear of the haze
; in oD1.w, the haze running from the offset over the range above the horizon.
; c0-c2: the rows of the world-view-projection for x, y and w; c3: skyCloudScroll1;
; c4: skyHazeScale; c5: skyCloudScroll2; c7: skyBlendWeights0
dcl_position v0
dcl_texcoord v1
def c8, 1, 0, 0.99999, 2
dp4 oPos.x, v0, c0
dp4 oPos.y, v0, c1
dp4 r0.w, v0, c2
mov oPos.w, r0.w
mul oPos.z, r0.w, c8.z
mov oT0.xy, v1
add oT1.xy, v1, c3
mov oD0.w, c8.x
add r1.x, c8.x, -v1.y
add r1.x, r1.x, c4.y
mul r1.x, r1.x, r1.x
mul oD1.w, r1.x, c4.x
