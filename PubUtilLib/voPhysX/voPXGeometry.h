// The shapes a body can have, and the surface values it is made of.
//
// voPXGeometry describes the one shape of a body: a box, a sphere, an upright
// capsule, or a mesh that the simulation built earlier (InsertConvexHull,
// InsertTriangleMesh). It holds no Bullet object; CreateRigidActor checks it
// and builds the shape, so that an empty or degenerate shape is refused
// before Bullet ever sees it (a zero-sized or non-finite shape poisons the
// broadphase of its whole world).
//
// Meshes are kept by the simulation until it shuts down; a geometry only
// points at one.
#pragma once

#include <LinearMath/btVector3.h>

#include <memory>
#include <vector>

class btBvhTriangleMeshShape;
class btTriangleIndexVertexArray;

// Friction and restitution of a body. Bullet keeps one friction value per
// body; it takes the dynamic one, the coefficient of sliding contact.
struct voPXMaterial {
    float fStaticFriction = 0.5f;
    float fDynamicFriction = 0.5f;
    float fRestitution = 0.5f;
};

// A convex hull: the points it spans, at least four not in one plane.
class voPXConvexMesh {
public:
    explicit voPXConvexMesh(std::vector<btVector3> points) : fPoints(std::move(points)) {}
    const std::vector<btVector3>& GetPoints() const { return fPoints; }

private:
    std::vector<btVector3> fPoints;
};

// A triangle mesh with its bounding-volume tree, shared by every static or
// kinematic body made of it (Bullet does not simulate moving concave meshes).
class voPXTriangleMesh {
public:
    voPXTriangleMesh(std::vector<btVector3> vertices, std::vector<int> indices);
    ~voPXTriangleMesh();
    voPXTriangleMesh(const voPXTriangleMesh&) = delete;
    voPXTriangleMesh& operator=(const voPXTriangleMesh&) = delete;

    btBvhTriangleMeshShape* GetShape() const { return fShape.get(); }

private:
    std::vector<btVector3> fVertices;                   // the arrays Bullet reads in place
    std::vector<int> fIndices;                          // three per triangle
    std::unique_ptr<btTriangleIndexVertexArray> fArray; // Bullet's view of the arrays
    std::unique_ptr<btBvhTriangleMeshShape> fShape;     // the shared shape and its tree
};

struct voPXGeometry {
    enum Type { kBox, kSphere, kCapsule, kConvexMesh, kTriangleMesh };

    static voPXGeometry Box(const btVector3& halfExtents) {
        voPXGeometry g;
        g.fType = kBox;
        g.fHalfExtents = halfExtents;
        return g;
    }
    static voPXGeometry Sphere(float radius) {
        voPXGeometry g;
        g.fType = kSphere;
        g.fRadius = radius;
        return g;
    }
    // Upright: the segment runs along the local z axis, halfHeight to each
    // side of the centre, with a hemisphere of radius at each end.
    static voPXGeometry Capsule(float radius, float halfHeight) {
        voPXGeometry g;
        g.fType = kCapsule;
        g.fRadius = radius;
        g.fHalfHeight = halfHeight;
        return g;
    }
    static voPXGeometry Convex(const voPXConvexMesh* mesh) {
        voPXGeometry g;
        g.fType = kConvexMesh;
        g.fConvex = mesh;
        return g;
    }
    static voPXGeometry Mesh(const voPXTriangleMesh* mesh) {
        voPXGeometry g;
        g.fType = kTriangleMesh;
        g.fMesh = mesh;
        return g;
    }

    Type fType = kBox;
    btVector3 fHalfExtents{0, 0, 0};
    float fRadius = 0;
    float fHalfHeight = 0;
    const voPXConvexMesh* fConvex = nullptr;
    const voPXTriangleMesh* fMesh = nullptr;
};
