vs_1_1
; cluster.vsh swaying in the wind: every vertex of a prop moves along x and y by
; A F cos(phase + (x + y) / 1000), with (x, y) the prop's placement (coordinate set 2), so that
; neighbouring props sway out of step; the cosine by its series over -pi..pi.
; c0: the part colour; c3: znAfs (A, F, 0, phase); c8-c11: grViewProj; c12-c14: grWorldView;
; c15-c16: grTexTrans0. c4-c6 hold what the program form is also given by name: znConst3
; (1 / 2pi, 0.25, 0.001, 0), znConst1 (2pi, -pi, 1, -0.5) and znConst2 (the series' coefficients
; of x^10 to x^4).
dcl_position v0
dcl_texcoord v1
dcl_texcoord2 v2
def c4, 0.15915494, 0.25, 0.001, 0
def c5, 6.2831855, -3.1415927, 1, -0.5
def c6, -0.00000025239851, 0.0000247609, -0.0013888397, 0.041666642
; the angle in turns, reduced to -pi..pi
mov r3, c3
mov r4, c4
add r0.x, v2.x, v2.y
mad r0.x, r0.x, r4.z, r3.w
mad r0.x, r0.x, r4.x, r4.y
frc r1.xy, r0.x
mov r5, c5
mad r1.x, r1.x, r5.x, r5.y
; its cosine
mul r1.y, r1.x, r1.x
mov r6, c6
mad r2.x, r1.y, r6.x, r6.y
mad r2.x, r2.x, r1.y, r6.z
mad r2.x, r2.x, r1.y, r6.w
mad r2.x, r2.x, r1.y, r5.w
mad r2.x, r2.x, r1.y, r5.z
; the moved vertex
mul r2.x, r2.x, r3.x
mul r2.x, r2.x, r3.y
mov r0, v0
add r0.xy, r0, r2.x
dp4 oPos.x, r0, c8
dp4 oPos.y, r0, c9
dp4 oPos.z, r0, c10
dp4 oPos.w, r0, c11
dp4 r1.x, r0, c12
dp4 r1.y, r0, c13
dp4 r1.z, r0, c14
mov r1.w, r5.z
dp4 oT0.x, r1, c15
dp4 oT0.y, r1, c16
mov oT1.xy, v1
mov oD0, c0
