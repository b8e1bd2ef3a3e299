#include "voTransform/crDecompAffine.h"

#include <cmath>

// The steps follow the published code; the helper names are its names.
// Matrices are 4x4 with only the upper 3x3 part in play, rows of floats.

namespace {

enum { X = 0, Y = 1, Z = 2, W = 3 };

using HMatrix = float[4][4];

const HMatrix kMatId = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

void mat_copy(HMatrix C, const HMatrix A) {
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            C[i][j] = A[i][j];
}

void mat_tpose3(HMatrix AT, const HMatrix A) {
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            AT[i][j] = A[j][i];
}

// Fills out a 3x3 matrix to 4x4.
void mat_pad(HMatrix A) {
    A[W][X] = A[X][W] = A[W][Y] = A[Y][W] = A[W][Z] = A[Z][W] = 0;
    A[W][W] = 1;
}

// The product of the upper 3x3 parts.
void mat_mult3(const HMatrix A, const HMatrix B, HMatrix AB) {
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            AB[i][j] = A[i][0] * B[0][j] + A[i][1] * B[1][j] + A[i][2] * B[2][j];
}

float vdot(const float* va, const float* vb) {
    return va[0] * vb[0] + va[1] * vb[1] + va[2] * vb[2];
}

void vcross(const float* va, const float* vb, float* v) {
    v[0] = va[1] * vb[2] - va[2] * vb[1];
    v[1] = va[2] * vb[0] - va[0] * vb[2];
    v[2] = va[0] * vb[1] - va[1] * vb[0];
}

// The transpose of the inverse of M times the determinant of M.
void adjoint_transpose(const HMatrix M, HMatrix MadjT) {
    vcross(M[1], M[2], MadjT[0]);
    vcross(M[2], M[0], MadjT[1]);
    vcross(M[0], M[1], MadjT[2]);
}

gemQuat Qt_(float x, float y, float z, float w) {
    return gemQuat{x, y, z, w};
}

gemQuat Qt_Conj(gemQuat q) {
    return gemQuat{-q.x, -q.y, -q.z, q.w};
}

// The Hamilton product qL * qR.
gemQuat Qt_Mul(gemQuat qL, gemQuat qR) {
    gemQuat qq;
    qq.w = qL.w * qR.w - qL.x * qR.x - qL.y * qR.y - qL.z * qR.z;
    qq.x = qL.w * qR.x + qL.x * qR.w + qL.y * qR.z - qL.z * qR.y;
    qq.y = qL.w * qR.y + qL.y * qR.w + qL.z * qR.x - qL.x * qR.z;
    qq.z = qL.w * qR.z + qL.z * qR.w + qL.x * qR.y - qL.y * qR.x;
    return qq;
}

gemQuat Qt_Scale(gemQuat q, float w) {
    return gemQuat{q.x * w, q.y * w, q.z * w, q.w * w};
}

// The unit quaternion of a rotation matrix for column vectors. Looks for a
// large component first (w, then the largest diagonal) to avoid dividing by
// a small one.
gemQuat Qt_FromMatrix(const HMatrix mat) {
    gemQuat qu{0, 0, 0, 1};
    double tr = mat[X][X] + mat[Y][Y] + mat[Z][Z];
    if (tr >= 0.0) {
        double s = std::sqrt(tr + mat[W][W]);
        qu.w = float(s * 0.5);
        s = 0.5 / s;
        qu.x = float((mat[Z][Y] - mat[Y][Z]) * s);
        qu.y = float((mat[X][Z] - mat[Z][X]) * s);
        qu.z = float((mat[Y][X] - mat[X][Y]) * s);
    } else {
        int h = X;
        if (mat[Y][Y] > mat[X][X])
            h = Y;
        if (mat[Z][Z] > mat[h][h])
            h = Z;
        // Leading component i, then j and k in cyclic order.
        int i = h, j = (h + 1) % 3, k = (h + 2) % 3;
        float* comp[3] = {&qu.x, &qu.y, &qu.z};
        double s = std::sqrt((mat[i][i] - (mat[j][j] + mat[k][k])) + mat[W][W]);
        *comp[i] = float(s * 0.5);
        s = 0.5 / s;
        *comp[j] = float((mat[i][j] + mat[j][i]) * s);
        *comp[k] = float((mat[k][i] + mat[i][k]) * s);
        qu.w = float((mat[k][j] - mat[j][k]) * s);
    }
    if (mat[W][W] != 1.0f)
        qu = Qt_Scale(qu, float(1.0 / std::sqrt(double(mat[W][W]))));
    return qu;
}

// The 1 norm (maximum column sum) or infinity norm (maximum row sum).
float mat_norm(const HMatrix M, bool tpose) {
    float max = 0.0f;
    for (int i = 0; i < 3; i++) {
        float sum = tpose ? std::fabs(M[0][i]) + std::fabs(M[1][i]) + std::fabs(M[2][i])
                          : std::fabs(M[i][0]) + std::fabs(M[i][1]) + std::fabs(M[i][2]);
        if (max < sum)
            max = sum;
    }
    return max;
}

float norm_inf(const HMatrix M) {
    return mat_norm(M, false);
}

float norm_one(const HMatrix M) {
    return mat_norm(M, true);
}

// The column of M holding the largest absolute entry, or -1 when M is 0.
int find_max_col(const HMatrix M) {
    float max = 0.0f;
    int col = -1;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            float a = std::fabs(M[i][j]);
            if (a > max) {
                max = a;
                col = j;
            }
        }
    return col;
}

// u for the Householder reflection that zeroes all of v but its last
// component.
void make_reflector(const float* v, float* u) {
    float s = std::sqrt(vdot(v, v));
    float in[3] = {v[0], v[1], v[2]};
    u[0] = in[0];
    u[1] = in[1];
    u[2] = in[2] + ((in[2] < 0.0f) ? -s : s);
    s = std::sqrt(2.0f / vdot(u, u));
    u[0] = u[0] * s;
    u[1] = u[1] * s;
    u[2] = u[2] * s;
}

void reflect_cols(HMatrix M, const float* u) {
    for (int i = 0; i < 3; i++) {
        float s = u[0] * M[0][i] + u[1] * M[1][i] + u[2] * M[2][i];
        for (int j = 0; j < 3; j++)
            M[j][i] -= u[j] * s;
    }
}

void reflect_rows(HMatrix M, const float* u) {
    for (int i = 0; i < 3; i++) {
        float s = vdot(u, M[i]);
        for (int j = 0; j < 3; j++)
            M[i][j] -= u[j] * s;
    }
}

// The orthogonal factor Q of an M of rank 1 or less. M is scratch.
void do_rank1(HMatrix M, HMatrix Q) {
    float v1[3], v2[3];
    mat_copy(Q, kMatId);
    // With rank 1 some column of M is not zero.
    int col = find_max_col(M);
    if (col < 0)
        return; // rank 0
    v1[0] = M[0][col];
    v1[1] = M[1][col];
    v1[2] = M[2][col];
    make_reflector(v1, v1);
    reflect_cols(M, v1);
    v2[0] = M[2][0];
    v2[1] = M[2][1];
    v2[2] = M[2][2];
    make_reflector(v2, v2);
    reflect_rows(M, v2);
    float s = M[2][2];
    if (s < 0.0f)
        Q[2][2] = -1.0f;
    reflect_cols(Q, v1);
    reflect_rows(Q, v2);
}

// The orthogonal factor Q of an M of rank 2 or less, from its adjoint
// transpose. M is scratch. The rank-1 case is completed from a copy of M
// taken before any reflection, so that Q and M never share storage.
void do_rank2(HMatrix M, const HMatrix MadjT, HMatrix Q) {
    float v1[3], v2[3];
    // With rank 2 some column of MadjT is not zero.
    int col = find_max_col(MadjT);
    if (col < 0) {
        HMatrix scratch;
        mat_copy(scratch, M);
        do_rank1(scratch, Q);
        return;
    }
    v1[0] = MadjT[0][col];
    v1[1] = MadjT[1][col];
    v1[2] = MadjT[2][col];
    make_reflector(v1, v1);
    reflect_cols(M, v1);
    vcross(M[0], M[1], v2);
    make_reflector(v2, v2);
    reflect_rows(M, v2);
    float w = M[0][0], x = M[0][1], y = M[1][0], z = M[1][1];
    float c, s, d;
    if (w * z > x * y) {
        c = z + w;
        s = y - x;
        d = std::sqrt(c * c + s * s);
        c = c / d;
        s = s / d;
        Q[0][0] = Q[1][1] = c;
        Q[0][1] = -(Q[1][0] = s);
    } else {
        c = z - w;
        s = y + x;
        d = std::sqrt(c * c + s * s);
        c = c / d;
        s = s / d;
        Q[0][0] = -(Q[1][1] = c);
        Q[0][1] = Q[1][0] = s;
    }
    Q[0][2] = Q[2][0] = Q[1][2] = Q[2][1] = 0.0f;
    Q[2][2] = 1.0f;
    reflect_cols(Q, v1);
    reflect_rows(Q, v2);
}

// Polar decomposition M = Q S of the 3x3 part (Higham and Schreiber's
// scaled Newton iteration). Returns the determinant of the last iterate,
// whose sign is the sign of det M.
float polar_decomp(const HMatrix M, HMatrix Q, HMatrix S) {
    const float kTol = 1.0e-6f;
    // The iteration converges quadratically; the bound only stops input the
    // arithmetic cannot settle (huge or non-finite elements) from spinning.
    const int kMaxIterations = 100;
    HMatrix Mk, MadjTk, Ek;
    float det, M_one, M_inf, MadjT_one, MadjT_inf, E_one, gamma, g1, g2;
    mat_copy(Mk, kMatId);
    mat_tpose3(Mk, M);
    M_one = norm_one(Mk);
    M_inf = norm_inf(Mk);
    int iterations = 0;
    do {
        adjoint_transpose(Mk, MadjTk);
        det = vdot(Mk[0], MadjTk[0]);
        if (det == 0.0f) {
            HMatrix rankDeficient;
            mat_copy(rankDeficient, kMatId);
            do_rank2(Mk, MadjTk, rankDeficient);
            mat_copy(Mk, rankDeficient);
            break;
        }
        MadjT_one = norm_one(MadjTk);
        MadjT_inf = norm_inf(MadjTk);
        gamma = std::sqrt(std::sqrt((MadjT_one * MadjT_inf) / (M_one * M_inf)) / std::fabs(det));
        g1 = gamma * 0.5f;
        g2 = 0.5f / (gamma * det);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) {
                Ek[i][j] = Mk[i][j];
                Mk[i][j] = g1 * Mk[i][j] + g2 * MadjTk[i][j];
                Ek[i][j] -= Mk[i][j];
            }
        E_one = norm_one(Ek);
        M_one = norm_one(Mk);
        M_inf = norm_inf(Mk);
    } while (E_one > (M_one * kTol) && ++iterations < kMaxIterations);
    mat_tpose3(Q, Mk);
    mat_pad(Q);
    mat_mult3(Mk, M, S);
    mat_pad(S);
    for (int i = 0; i < 3; i++)
        for (int j = i; j < 3; j++)
            S[i][j] = S[j][i] = 0.5f * (S[i][j] + S[j][i]);
    return det;
}

// Spectral decomposition S = U K U^T of a symmetric positive semi-definite
// S by Jacobi rotations; returns the diagonal of K.
gemQuat spect_decomp(const HMatrix S, HMatrix U) {
    double Diag[3], OffD[3]; // OffD is off-diagonal, by the omitted index
    static const int nxt[] = {Y, Z, X};
    mat_copy(U, kMatId);
    Diag[X] = S[X][X];
    Diag[Y] = S[Y][Y];
    Diag[Z] = S[Z][Z];
    OffD[X] = S[Y][Z];
    OffD[Y] = S[Z][X];
    OffD[Z] = S[X][Y];
    for (int sweep = 20; sweep > 0; sweep--) {
        float sm = float(std::fabs(OffD[X]) + std::fabs(OffD[Y]) + std::fabs(OffD[Z]));
        if (sm == 0.0f)
            break;
        for (int i = Z; i >= X; i--) {
            int p = nxt[i];
            int q = nxt[p];
            double fabsOffDi = std::fabs(OffD[i]);
            double g = 100.0 * fabsOffDi;
            if (fabsOffDi > 0.0) {
                double t;
                double h = Diag[q] - Diag[p];
                double fabsh = std::fabs(h);
                if (fabsh + g == fabsh) {
                    t = OffD[i] / h;
                } else {
                    double theta = 0.5 * h / OffD[i];
                    t = 1.0 / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                    if (theta < 0.0)
                        t = -t;
                }
                double c = 1.0 / std::sqrt(t * t + 1.0);
                double s = t * c;
                double tau = s / (c + 1.0);
                double ta = t * OffD[i];
                OffD[i] = 0.0;
                Diag[p] -= ta;
                Diag[q] += ta;
                double OffDq = OffD[q];
                OffD[q] -= s * (OffD[p] + tau * OffD[q]);
                OffD[p] += s * (OffDq - tau * OffD[p]);
                for (int j = Z; j >= X; j--) {
                    double a = U[j][p];
                    double b = U[j][q];
                    U[j][p] = float(a - s * (b + tau * a));
                    U[j][q] = float(b + s * (a - tau * b));
                }
            }
        }
    }
    return gemQuat{float(Diag[X]), float(Diag[Y]), float(Diag[Z]), 1.0f};
}

const float kSqrtHalf = 0.70710677f;

inline float sgn(bool n, float v) {
    return n ? -v : v;
}

inline void swap_ka(float* a, int i, int j) {
    a[3] = a[i];
    a[i] = a[j];
    a[j] = a[3];
}

inline void cycle_ka(float* a, bool p) {
    if (p) {
        a[3] = a[0];
        a[0] = a[1];
        a[1] = a[2];
        a[2] = a[3];
    } else {
        a[3] = a[2];
        a[2] = a[1];
        a[1] = a[0];
        a[0] = a[3];
    }
}

// Given a unit quaternion q and stretch k, the unit quaternion p that
// permutes the axes (and turns freely in the plane of equal stretches) so
// that q p is as near the identity as possible; permutes k to match.
gemQuat snuggle(gemQuat q, gemQuat* k) {
    gemQuat p{0, 0, 0, 1};
    float ka[4];
    int turn = -1;
    ka[X] = k->x;
    ka[Y] = k->y;
    ka[Z] = k->z;
    ka[W] = 0.0f;
    if (ka[X] == ka[Y]) {
        turn = (ka[X] == ka[Z]) ? W : Z;
    } else {
        if (ka[X] == ka[Z])
            turn = Y;
        else if (ka[Y] == ka[Z])
            turn = X;
    }
    if (turn >= 0) {
        gemQuat qtoz, qp;
        bool neg[3];
        int win;
        double mag[3], t;
        static const gemQuat qxtoz = {0, kSqrtHalf, 0, kSqrtHalf};
        static const gemQuat qytoz = {kSqrtHalf, 0, 0, kSqrtHalf};
        static const gemQuat qppmm = {0.5, 0.5, -0.5, -0.5};
        static const gemQuat qpppp = {0.5, 0.5, 0.5, 0.5};
        static const gemQuat qmpmm = {-0.5, 0.5, -0.5, -0.5};
        static const gemQuat qpppm = {0.5, 0.5, 0.5, -0.5};
        static const gemQuat q0001 = {0.0, 0.0, 0.0, 1.0};
        static const gemQuat q1000 = {1.0, 0.0, 0.0, 0.0};
        switch (turn) {
        default:
            // All three stretches equal: any rotation will do.
            return Qt_Conj(q);
        case X:
            q = Qt_Mul(q, qtoz = qxtoz);
            swap_ka(ka, X, Z);
            break;
        case Y:
            q = Qt_Mul(q, qtoz = qytoz);
            swap_ka(ka, Y, Z);
            break;
        case Z:
            qtoz = q0001;
            break;
        }
        q = Qt_Conj(q);
        mag[0] = double(q.z) * q.z + double(q.w) * q.w - 0.5;
        mag[1] = double(q.x) * q.z - double(q.y) * q.w;
        mag[2] = double(q.y) * q.z + double(q.x) * q.w;
        for (int i = 0; i < 3; i++) {
            neg[i] = mag[i] < 0.0;
            if (neg[i])
                mag[i] = -mag[i];
        }
        if (mag[0] > mag[1])
            win = (mag[0] > mag[2]) ? 0 : 2;
        else
            win = (mag[1] > mag[2]) ? 1 : 2;
        switch (win) {
        case 0:
            p = neg[0] ? q1000 : q0001;
            break;
        case 1:
            p = neg[1] ? qppmm : qpppp;
            cycle_ka(ka, false);
            break;
        default:
            p = neg[2] ? qmpmm : qpppm;
            cycle_ka(ka, true);
            break;
        }
        qp = Qt_Mul(q, p);
        t = std::sqrt(mag[win] + 0.5);
        p = Qt_Mul(p, Qt_(0.0f, 0.0f, float(-qp.z / t), float(qp.w / t)));
        p = Qt_Mul(qtoz, Qt_Conj(p));
    } else {
        float qa[4], pa[4];
        int lo, hi;
        bool neg[4];
        bool par = false;
        double all, big, two;
        qa[0] = q.x;
        qa[1] = q.y;
        qa[2] = q.z;
        qa[3] = q.w;
        for (int i = 0; i < 4; i++) {
            pa[i] = 0.0f;
            neg[i] = qa[i] < 0.0f;
            if (neg[i])
                qa[i] = -qa[i];
            par ^= neg[i];
        }
        // The indices of the two largest components.
        lo = (qa[0] > qa[1]) ? 0 : 1;
        hi = (qa[2] > qa[3]) ? 2 : 3;
        if (qa[lo] > qa[hi]) {
            if (qa[lo ^ 1] > qa[hi]) {
                hi = lo;
                lo ^= 1;
            } else {
                int tmp = hi;
                hi = lo;
                lo = tmp;
            }
        } else {
            if (qa[hi ^ 1] > qa[lo])
                lo = hi ^ 1;
        }
        all = (qa[0] + qa[1] + qa[2] + qa[3]) * 0.5;
        two = (qa[hi] + qa[lo]) * kSqrtHalf;
        big = qa[hi];
        if (all > two) {
            if (all > big) {
                for (int i = 0; i < 4; i++)
                    pa[i] = sgn(neg[i], 0.5f);
                cycle_ka(ka, par);
            } else {
                pa[hi] = sgn(neg[hi], 1.0f);
            }
        } else {
            if (two > big) {
                pa[hi] = sgn(neg[hi], kSqrtHalf);
                pa[lo] = sgn(neg[lo], kSqrtHalf);
                if (lo > hi) {
                    int tmp = hi;
                    hi = lo;
                    lo = tmp;
                }
                if (hi == W) {
                    static const int kNext[3] = {1, 2, 0};
                    hi = kNext[lo];
                    lo = 3 - hi - lo;
                }
                swap_ka(ka, hi, lo);
            } else {
                pa[hi] = sgn(neg[hi], 1.0f);
            }
        }
        p.x = -pa[0];
        p.y = -pa[1];
        p.z = -pa[2];
        p.w = pa[3];
    }
    k->x = ka[X];
    k->y = ka[Y];
    k->z = ka[Z];
    return p;
}

// A rank-deficient matrix has no handedness, and the Householder completion
// may hand back a mirroring Q, which no rotation quaternion can hold. Q S is
// unchanged when Q is reflected across a direction that S sends to zero, so
// reflect it across the stretch axis with the smallest factor to make it a
// rotation.
void make_proper(HMatrix Q, const HMatrix U, const gemQuat& k) {
    float det = Q[0][0] * (Q[1][1] * Q[2][2] - Q[1][2] * Q[2][1]) -
                Q[0][1] * (Q[1][0] * Q[2][2] - Q[1][2] * Q[2][0]) +
                Q[0][2] * (Q[1][0] * Q[2][1] - Q[1][1] * Q[2][0]);
    if (det >= 0.0f)
        return;
    const float ka[3] = {std::fabs(k.x), std::fabs(k.y), std::fabs(k.z)};
    int axis = 0;
    if (ka[1] < ka[axis])
        axis = 1;
    if (ka[2] < ka[axis])
        axis = 2;
    const float n[3] = {U[0][axis], U[1][axis], U[2][axis]};
    for (int i = 0; i < 3; i++) {
        float s = Q[i][0] * n[0] + Q[i][1] * n[1] + Q[i][2] * n[2];
        for (int j = 0; j < 3; j++)
            Q[i][j] -= 2.0f * s * n[j];
    }
}

} // namespace

void decomp_affine(const float A[4][4], gemAffineParts* parts) {
    HMatrix Q, S, U;
    parts->t = Qt_(A[X][W], A[Y][W], A[Z][W], 0);
    float det = polar_decomp(A, Q, S);
    if (det < 0.0f) {
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                Q[i][j] = -Q[i][j];
        parts->f = -1;
    } else {
        parts->f = 1;
    }
    parts->k = spect_decomp(S, U);
    if (det == 0.0f)
        make_proper(Q, U, parts->k);
    parts->q = Qt_FromMatrix(Q);
    parts->u = Qt_FromMatrix(U);
    gemQuat p = snuggle(parts->u, &parts->k);
    parts->u = Qt_Mul(parts->u, p);
}
