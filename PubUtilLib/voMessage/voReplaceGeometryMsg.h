// Geometry hand-over messages: voReplaceGeometryMsg gives an object a shared
// mesh and a material to draw with, and voRippleShapeMsg tells the dynamic
// ripple managers that a print shape became active or is going away.
//
// Both borrow their pointers: the mesh, the material and the shape belong to
// their owners and must outlive the delivery. Neither leaves the process, so
// neither writes a record (not even the base record).
#pragma once

#include "vnMessage/voMessage.h"

#include <cstdint>

class crGMaterial;
class voPrintShape;
class voSharedMesh;

class voReplaceGeometryMsg : public voMessage {
    VO_CREATABLE(voReplaceGeometryMsg, voMessage)
public:
    voReplaceGeometryMsg() = default;

    voSharedMesh* GetMesh() const { return fMesh; }
    void SetMesh(voSharedMesh* mesh) { fMesh = mesh; }
    crGMaterial* GetMaterial() const { return fMaterial; }
    void SetMaterial(crGMaterial* material) { fMaterial = material; }
    uint32_t GetFlags() const { return fFlags; }
    void SetFlags(uint32_t flags) { fFlags = flags; }

    // Not streamed.
    void Read(crStream*, crResMgr*) override {}
    void Write(crStream*, crResMgr*) override {}

private:
    voSharedMesh* fMesh = nullptr;    // borrowed
    crGMaterial* fMaterial = nullptr; // borrowed
    uint32_t fFlags = 0;
};

class voRippleShapeMsg : public voMessage {
    VO_CREATABLE(voRippleShapeMsg, voMessage)
public:
    voRippleShapeMsg() = default;
    // No sender; stamped with the current system seconds.
    voRippleShapeMsg(const voKey& receiver, const voPrintShape* shape)
        : voMessage(voKey(), receiver, nullptr), fShape(shape) {}

    const voPrintShape* GetShape() const { return fShape; }
    void SetShape(const voPrintShape* shape) { fShape = shape; }

    // Not streamed.
    void Read(crStream*, crResMgr*) override {}
    void Write(crStream*, crResMgr*) override {}

private:
    const voPrintShape* fShape = nullptr; // borrowed
};
