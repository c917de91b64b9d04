// The built-in materials of the post-processing passes: material data ("AMAT" with a "DX9S"
// chunk of pixel and vertex shader 1.1 code), generated from the shader text of tools/postprocmat.
#pragma once

#include <cstdint>

enum EPostProcMaterial {
    POSTPROC_MAT_DOWNSAMPLE,
    POSTPROC_MAT_BLUR_HORIZONTAL,
    POSTPROC_MAT_BLUR_VERTICAL,
    POSTPROC_MAT_COPY,
    POSTPROC_MAT_BLOOM,
    POSTPROC_MAT_SCREEN_BLOOM,
    POSTPROC_MAT_SATURATION,
    POSTPROC_MAT_TINT,
    POSTPROC_MAT_MOTION_BLUR,
    POSTPROC_MAT_WAVE,
    POSTPROC_MATERIALS
};

struct PostProcPassMaterial {
    const uint8_t* data;
    uint32_t bytes;
};

extern const PostProcPassMaterial POSTPROC_PASS_MATERIALS[POSTPROC_MATERIALS];
