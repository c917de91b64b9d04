vs_1_1
; The wave: the composites' texture coordinates on grid vertices moved by three sine waves, one
; around the centre and two along the diagonals, fading out towards the edges:
; offset = A sin(F d + T) (dx, dy) / d + sqrt2 A sin(F sqrt2 (dx + dy) + T) (1, 1)
;        + sqrt2 A sin(F sqrt2 (dy - dx) + T) (-1, 1), moved by offset x fade / 3.
; c4: ScreenDimsInv; c5: DistortAFT (A, F, T, 0)
dcl_position v0
def c0, 2, -2, 0, 0
def c1, -1, 1, 0, 1
def c2, 0.5, 0.5, 0.125, 0.125
def c3, 0.5, 1.41421356, 0.159154943, 0.25
def c6, 6.28318531, -3.14159265, 10, 0.001
def c7, -0.5, 0.0416666, -0.00138884, 0.0000247609
def c8, -0.000000252399, 1, 0.333333333, 0
; the texture coordinates, undisplaced
mov r0, c4
mad oT0.xy, r0, c2, v0
mad oT1.xy, r0, c2.zw, v0
; dx, dy and the distance d from the centre
mov r6, c3
add r0.xy, v0, -r6.x
mul r1.xy, r0, r0
add r1.x, r1.x, r1.y
rsq r1.y, r1.x
mul r1.x, r1.x, r1.y
; the three angles
add r2.y, r0.y, r0.x
add r2.z, r0.y, -r0.x
mul r2.yz, r2, r6.y
mov r2.x, r1.x
mov r7, c5
mad r2.xyz, r2, r7.y, r7.z
; their sines: cosines a quarter turn back, the angle reduced to -pi..pi
mad r2.xyz, r2, r6.z, r6.w
frc r3.xy, r2
frc r4.xy, r2.z
mov r3.z, r4.x
mov r8, c6
mad r3.xyz, r3, r8.x, r8.y
mul r4.xyz, r3, r3
mov r9, c7
mov r10, c8
mad r5.xyz, r4, r10.x, r9.w
mad r5.xyz, r5, r4, r9.z
mad r5.xyz, r5, r4, r9.y
mad r5.xyz, r5, r4, r9.x
mad r5.xyz, r5, r4, r10.y
; the offset
mul r0.xy, r0, r1.y
mul r0.xy, r0, r5.x
add r3.x, r5.y, -r5.z
add r3.y, r5.y, r5.z
mad r0.xy, r3, r6.y, r0
mul r0.xy, r0, r7.x
; the fade, nothing below 0.001, and a third of it
add r3.xy, r10.y, -v0
min r3.xy, r3, v0
mul r3.xy, r3, r8.z
min r3.xy, r3, r10.y
mul r3.x, r3.x, r3.y
sge r3.y, r3.x, r8.w
mul r3.x, r3.x, r3.y
mul r3.x, r3.x, r10.z
; the moved vertex in clip space
mad r0.xy, r0, r3.x, v0
mul r1, r0, c0
add oPos, r1, c1
