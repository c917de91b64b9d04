vs_1_1
; A cluster model, its vertices in world space: the light map at the camera-space position through
; the first texture transform (which takes it back to the world and onto the light map), the atlas
; at the model's coordinates, the part colour.
; c0: the part colour; c8-c11: grViewProj; c12-c14: grWorldView; c15-c16: grTexTrans0
dcl_position v0
dcl_texcoord v1
def c19, 0, 0, 0, 1
dp4 oPos.x, v0, c8
dp4 oPos.y, v0, c9
dp4 oPos.z, v0, c10
dp4 oPos.w, v0, c11
dp4 r1.x, v0, c12
dp4 r1.y, v0, c13
dp4 r1.z, v0, c14
mov r1.w, c19.w
dp4 oT0.x, r1, c15
dp4 oT0.y, r1, c16
mov oT1.xy, v1
mov oD0, c0
