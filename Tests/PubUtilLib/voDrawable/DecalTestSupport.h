// Shared pieces of the decal tests: ground made of real drawable spans
// (a flat grid of quads, built the way the engine's makers build geometry),
// scene objects that show it through a draw interface, a decal manager of
// plain prints, and an avatar whose bones are scene objects.
#pragma once

#include "support/TestResMgr.h"
#include "vnSceneObject/vnSceneObjectCreatable.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voDrawInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voArmatureMod.h"
#include "voDrawable/voAccessGeometry.h"
#include "voDrawable/voAuxSpan.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voDynaDecal.h"
#include "voDrawable/voDynaDecalMgr.h"
#include "voDrawable/voGeometrySpan.h"
#include "voDrawable/voPrintShape.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace decaltest {

// A flat n x n grid of quads, size wide, its corner at origin, every normal
// along `normal`; the grid lies in the plane of the two axes a and b
// (0 = x, 1 = y, 2 = z) and is white. 2 n^2 triangles.
inline voGeometrySpan* MakeGrid(int n, float size, const crPoint3& origin, int a = 0, int b = 1,
                                crVector3 normal = {0.f, 0.f, 1.f}, uint32_t props = 0) {
    auto* geo = new voGeometrySpan;
    geo->BeginCreate(nullptr, crMatrix44(), 0);
    std::vector<crPoint3> pos;
    std::vector<crVector3> norms;
    std::vector<uint32_t> colors;
    const float step = size / float(n);
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            crPoint3 p = origin;
            p[a] += float(i) * step;
            p[b] += float(j) * step;
            pos.push_back(p);
            norms.push_back(normal);
            colors.push_back(0xFFFFFFFF);
        }
    }
    geo->AddVertexArray(static_cast<uint32_t>(pos.size()), pos.data(), norms.data(), colors.data(),
                        nullptr, 0);
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const auto v = static_cast<uint16_t>(j * (n + 1) + i);
            const auto right = static_cast<uint16_t>(v + 1);
            const auto up = static_cast<uint16_t>(v + n + 1);
            const auto diag = static_cast<uint16_t>(up + 1);
            for (uint16_t idx : {v, right, diag, v, diag, up})
                geo->AddIndex(idx);
        }
    }
    geo->EndCreate();
    geo->fProps |= props;
    return geo;
}

// Plain prints, as the foot and bullet managers make.
class SplotMgr : public voDynaDecalMgr {
public:
    size_t INewDecal() override {
        fDecals.push_back(std::make_unique<voDynaSplot>());
        return fDecals.size() - 1;
    }
    // Room for the tests to look inside.
    using voDynaDecalMgr::fDecalMap;
    using voDynaDecalMgr::fPartIDs;
};

inline crMatrix44 Translate(const crPoint3& p) {
    crMatrix44 m;
    m.MakeTranslateMat(crVector3(p.fX, p.fY, p.fZ));
    return m;
}

class DecalFixture : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        test::TestResMgrFixture::SetUp();
        voAccessGeometry::Init(nullptr);
    }
    void TearDown() override {
        voAccessGeometry::DeInit();
        test::TestResMgrFixture::TearDown();
    }

    // A scene object that shows the given spans, one drawable per list.
    // The drawables and the interface are made before the object, so that
    // unloading (newest first) takes the object before its parts.
    voSceneObject* MakeTarget(const std::string& name,
                              std::vector<std::vector<voGeometrySpan*>> drawables) {
        auto* di = fMgr->AddLoaded<voDrawInterface>(ST::string(name + "DI"));
        int n = 0;
        for (auto& spans : drawables) {
            auto* ds = fMgr->AddLoaded<voDrawableSpans>(ST::string(name + std::to_string(n)));
            const uint32_t entry = ds->AppendDISpans(spans);
            di->ICheckDrawableIndex(static_cast<uint32_t>(n));
            di->ISetDrawableIndex(static_cast<uint32_t>(n), entry);
            di->ISetDrawable(static_cast<uint32_t>(n), ds);
            fDrawables.push_back(ds);
            ++n;
        }
        auto* so = fMgr->AddLoaded<voSceneObject>(ST::string(name));
        so->ISetInterface(di);
        return so;
    }
    // Flat ground n x n quads, size wide, centred on the origin at height z.
    voSceneObject* MakeGround(const std::string& name, int n = 8, float size = 8.f, float z = 0.f) {
        return MakeTarget(name, {{MakeGrid(n, size, crPoint3(-size / 2, -size / 2, z))}});
    }
    // A scene object with a coordinate interface at p carrying a print shape.
    voSceneObject* MakeShapeObject(const std::string& name, const crPoint3& p,
                                   voPrintShape** shapeOut = nullptr) {
        auto* ci = fMgr->AddLoaded<voCoordinateInterface>(ST::string(name + "Coord"));
        auto* shape = fMgr->AddLoaded<voPrintShape>(ST::string(name + "Shape"));
        auto* so = fMgr->AddLoaded<voSceneObject>(ST::string(name));
        so->ISetCoordinateInterface(ci);
        so->ISetInterface(shape);
        crMatrix44 m = Translate(p), inv;
        m.GetInverse(&inv);
        ci->SetTransform(m, inv);
        ci->FlushTransform();
        if (shapeOut)
            *shapeOut = shape;
        return so;
    }
    // Places mgr's box: width u, length v, depth w, centred on pos, its
    // depth along +z.
    static void PlaceBox(voDynaDecalMgr* mgr, const crPoint3& pos, float u, float v, float w) {
        mgr->GetCutter()->SetLength(crVector3(u, v, w));
        mgr->GetCutter()->Set(pos, crVector3(0.f, 1.f, 0.f), crVector3(0.f, 0.f, 1.f));
    }

    std::vector<voDrawableSpans*> fDrawables; // in the order made
};

} // namespace decaltest
