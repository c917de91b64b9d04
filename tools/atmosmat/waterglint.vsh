vs_1_1
; The sun's glint: the perturbation at world positions and the glint texture projected onto the
; sun's mirror image, through their texture transforms; the Fresnel ramp as for the water.
; c0-c3: grWorldViewProj; c4-c6: grWorldView; c7-c10: grTexTrans0 (perturbation);
; c11-c14: grTexTrans1 (glint)
dcl_position v0
dcl_normal v1
def c15, 0, 0.5, 0, 1
dp4 oPos.x, v0, c0
dp4 oPos.y, v0, c1
dp4 oPos.z, v0, c2
dp4 oPos.w, v0, c3
dp4 r0.x, v0, c4
dp4 r0.y, v0, c5
dp4 r0.z, v0, c6
mov r0.w, c15.w
dp4 oT0.x, r0, c7
dp4 oT0.y, r0, c8
dp4 oT1.x, r0, c11
dp4 oT1.y, r0, c12
dp4 oT1.z, r0, c14
dp4 oT1.w, r0, c14
dp3 r1.x, v1, c4
dp3 r1.y, v1, c5
dp3 r1.z, v1, c6
dp3 r2.x, r0, r0
rsq r2.x, r2.x
mul r0.xyz, r0, r2.x
dp3 r2.x, r0, r1
max oT2.x, r2.x, -r2.x
mov oT2.y, c15.y
