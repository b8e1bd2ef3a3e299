// The polar decomposition of an affine matrix into translation, rotation,
// stretch and sign, as K. Shoemake published it (Graphics Gems IV, 1994).
//
// decomp_affine fills a gemAffineParts, the record of the published form;
// crAffineParts is made from it. The matrix transforms column vectors and is
// given as four rows of four floats. Pure functions: no state, any thread.
#pragma once

struct gemQuat {
    float x, y, z, w;
};

struct gemAffineParts {
    gemQuat t; // translation (w carries nothing)
    gemQuat q; // essential rotation
    gemQuat u; // stretch rotation
    gemQuat k; // stretch factors (w carries nothing)
    float f;   // sign of the determinant, +1 or -1
};

// A = T F R U K U^T: t the translation, q the rotation R, u the rotation U,
// k the diagonal of K and f the sign F.
void decomp_affine(const float A[4][4], gemAffineParts* parts);
