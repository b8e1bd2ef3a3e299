// crAffineParts: an affine transform split into the parts that animation
// blends, M = T F R U K U^T: translation fT, sign fF (-1 mirrors), essential
// rotation fQ, stretch rotation fU and stretch factors fK along the axes of
// fU.
//
// Key frames of animation controllers and paths are stored in this form and
// the matrix channels turn matrices into parts and back every frame. A plain
// value type; a new one holds the parts of the identity.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "CoreLib/crQuat.h"
#include "voTransform/crDecompAffine.h"

class crStream;
struct crMatrix44;

class crAffineParts {
public:
    crAffineParts() = default;
    // Takes the three components of t and k, both rotations and the sign.
    explicit crAffineParts(const gemAffineParts& parts);

    // Parts back into matrices (3x4 part written, bottom row (0, 0, 0, 1),
    // identity flag cleared).
    void ComposeMatrix(crMatrix44* out) const;
    // The inverse, written directly. A zero stretch factor has no inverse;
    // that axis is left unscaled rather than filling the matrix with NaN.
    void ComposeInverseMatrix(crMatrix44* out) const;

    // Stream record: fT (3 floats), fQ (4), fU (4), fK (3), fF (1).
    void Read(crStream* stream);
    void Write(crStream* stream) const;

    crVector3 fT;                      // translation
    crQuat fQ;                         // essential rotation
    crQuat fU;                         // stretch rotation
    crVector3 fK = crVector3(1, 1, 1); // stretch factors
    float fF = 1.f;                    // sign of the determinant
};
