vs_1_1
; The bumped reflection pass: the normal texture is read at the world position times the shiny
; scale; the three rows of the matrix that turns its normals into world space (x and y scaled by
; the normal scale, z along the vertex normal) carry the vector from the vertex to the eye in
; their w, for the pixel shader to reflect; the colour is the faded strength, as in shiny.vsh.
; c0-c3: world x view x projection (columns); c4-c6: world (columns); c7: trnShinyHeight
; (x = -1 / (2 * height)); c8: trnShinyStep (-0.472, 17.857141, -2, 3); c10: trnShinyStrength;
; c11: the camera position; c12: trnShinyScale; c13: trnConst0 (1, 0, 0, 0); c14: trnNScale (x)
dcl_position v0
dcl_normal v1
dp4 oPos.x, v0, c0
dp4 oPos.y, v0, c1
dp4 oPos.z, v0, c2
dp4 oPos.w, v0, c3
dp4 r0.x, v0, c4
dp4 r0.y, v0, c5
dp4 r0.z, v0, c6
dp3 r1.x, v1, c4
dp3 r1.y, v1, c5
dp3 r1.z, v1, c6
dp3 r1.w, r1, r1
rsq r1.w, r1.w
mul r1.xyz, r1, r1.w
add r2.xyz, c11, -r0
mul oT0.xy, r0, c12
mov oT1.x, c14.x
mov oT1.y, c13.y
mov oT1.z, r1.x
mov oT1.w, r2.x
mov oT2.x, c13.y
mov oT2.y, c14.x
mov oT2.z, r1.y
mov oT2.w, r2.y
mov oT3.xy, c13.y
mov oT3.z, r1.z
mov oT3.w, r2.z
mov r4, c8
mul r3.x, r0.z, c7.x
add r3.x, r3.x, r4.x
mul r3.x, r3.x, r4.y
max r3.x, r3.x, c13.y
min r3.x, r3.x, c13.x
mad r3.y, r3.x, r4.z, r4.w
mul r3.z, r3.x, r3.x
mul r3.y, r3.y, r3.z
add r3.y, c13.x, -r3.y
mul oD0, r3.y, c10
