vs_1_1
; The reflection pass: the eye vector reflected about the vertex normal in world space looks up the
; cube texture; the colour is the strength, faded out by a smooth step as the scaled height z' runs
; from 0.472 to 0.528: t = saturate((z' - 0.472) * 17.857141), fade = 1 - t * t * (3 - 2t).
; c0-c3: world x view x projection (columns); c4-c6: world (columns); c7: trnShinyHeight
; (x = -1 / (2 * height)); c8: trnShinyStep (-0.472, 17.857141, -2, 3); c10: trnShinyStrength;
; c11: the camera position; c13: trnConst0 (1, 0, 0, 0)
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
add r2.xyz, r0, -c11
dp3 r2.w, r2, r1
add r2.w, r2.w, r2.w
mad oT0.xyz, r1, -r2.w, r2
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
