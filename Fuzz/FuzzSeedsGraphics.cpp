// Fuzz seeds of images, drawables, clusters, decals, shadows, render targets, occluders, lights,
// particles, materials and water, written by the engine's own writers.
#include "FuzzSeeds.h"

#include "FuzzSupport.h"
#include "support/FontFiles.h"
#include "vnMessage/voRefMsg.h"
#include "voDrawable/voActivePrintShape.h"
#include "voDrawable/voClusterGroup.h"
#include "voDrawable/voCutter.h"
#include "voDrawable/voDrawableSpans.h"
#include "voDrawable/voDynaBulletMgr.h"
#include "voDrawable/voDynaFootMgr.h"
#include "voDrawable/voDynaPuddleMgr.h"
#include "voDrawable/voDynaRippleMgr.h"
#include "voDrawable/voDynaTorpedoMgr.h"
#include "voDrawable/voDynaWakeMgr.h"
#include "voDrawable/voGBufferGroup.h"
#include "voDrawable/voGeometrySpan.h"
#include "voDrawable/voInstanceDrawInterface.h"
#include "voDrawable/voMorphDelta.h"
#include "voDrawable/voMorphSequence.h"
#include "voDrawable/voPrintShape.h"
#include "voDrawable/voSharedMesh.h"
#include "voDrawable/voSpan.h"
#include "voDrawable/voWaveSet7.h"
#include "voGImage/voFont.h"
#include "voGImage/voJPEG.h"
#include "voGImage/voMipmap.h"
#include "voGImage/voPNG.h"
#include "voGLight/voLightInfo.h"
#include "voInterp/voAnimPath.h"
#include "voParticleSystem/voConvexVolume.h"
#include "voParticleSystem/voParticleEmitter.h"
#include "voParticleSystem/voParticleGenerator.h"
#include "voParticleSystem/voParticleSystem.h"
#include "voPipeline/voDynamicEnvMap.h"
#include "voPipeline/voPostEffectMod.h"
#include "voPipeline/voRenderTarget.h"
#include "voPipeline/voShadowCaster.h"
#include "voPipeline/voShadowMaster.h"
#include "voResMgr/voResManager.h"
#include "voScene/voOccluder.h"
#include "voScene/voSceneNode.h"
#include "voScene/voVisRegion.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"
#include "voSurface/voLayerAnimation.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A small image with a gradient and some transparency.
voMipmap* MakeImage(uint32_t width, uint32_t height) {
    auto* image = new voMipmap(width, height, voMipmap::kARGB32Config, 1);
    auto* pixels = reinterpret_cast<uint32_t*>(image->GetImage());
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x)
            pixels[y * width + x] = ((x * 255 / width) << 16) | ((y * 255 / height) << 8) |
                                    (x == y ? 0x80000000u : 0xFF000000u);
    }
    return image;
}

} // namespace

void ImageSeeds() {
    voMipmap* image = MakeImage(16, 8);
    crRAMStream jpeg;
    if (voJPEG::Instance().WriteToStream(&jpeg, image))
        Save("jpeg", "gradient", jpeg);
    crRAMStream png;
    if (voPNG::Instance().WriteToStream(&png, image, {{"Comment", "fuzz seed"}}))
        Save("png", "gradient", png);

    // "resource.dat": version 1 with a PNG, a JPEG (its size word is part of
    // the entry, as the JPEG reader takes it) and an entry of another kind.
    crRAMStream dat;
    auto entry = [&](const std::string& name, const uint8_t* data, uint32_t size) {
        dat.WriteLE32(static_cast<uint32_t>(name.size()));
        dat.Write(static_cast<uint32_t>(name.size()), name.data());
        dat.WriteLE32(size);
        dat.Write(size, data);
    };
    dat.WriteLE32(0);
    dat.WriteLE32(1);
    dat.WriteLE32(3);
    entry("cursor_up.png", png.GetData(), png.GetEOF());
    entry("xLoading_Linking.01.jpg", jpeg.GetData(), jpeg.GetEOF());
    entry("readme.txt", reinterpret_cast<const uint8_t*>("text"), 4);
    Save("resource_dat", "three_entries", dat);
    image->UnRef();

    // A ".v2f" font: 8-bit glyphs 4 pixels wide for 'a'..'e', read by the
    // font reader and written back by the font writer.
    crRAMStream raw;
    char face[256] = "Fuzz";
    raw.Write(256, face);
    raw.WriteByte(12);
    raw.WriteLE32(0);
    raw.WriteLE32(4);     // width
    raw.WriteLE32(5 * 4); // rows
    raw.WriteLE32(4);     // largest glyph
    raw.WriteByte(8);     // bits per pixel
    for (int i = 0; i < 5 * 4 * 4; ++i)
        raw.WriteByte(static_cast<uint8_t>(i * 13));
    raw.WriteLE16('a');
    raw.WriteLE32(5);
    for (uint32_t c = 0; c < 5; ++c) {
        raw.WriteLE32(c * 16);
        raw.WriteLE32(4);
        raw.WriteLE32(3);
        raw.WriteLEFloat(0.f);
        raw.WriteLEFloat(c * 0.5f);
    }
    raw.Rewind();
    voFont* font = new voFont;
    crRAMStream fontOut;
    fontOut.WriteByte(0x07); // the target's render settings
    if (font->ReadRaw(&raw) && font->WriteRaw(&fontOut))
        Save("font", "block", fontOut);
    font->UnRef();
}

// A geometry span built up by its maker, the buffer group it fills and an
// icicle over it, each behind the kind and format bytes of the target.
void SpanSeeds() {
    auto save = [](const char* name, uint8_t kind, uint8_t format, crRAMStream& record) {
        crRAMStream seed;
        seed.WriteByte(kind);
        seed.WriteByte(format);
        seed.Write(record.GetEOF(), record.GetData());
        Save("spans", name, seed);
    };
    for (uint8_t format : {uint8_t(0x00), uint8_t(0x01), uint8_t(0x23)}) {
        voGeometrySpan span;
        span.BeginCreate(nullptr, crMatrix44(), format);
        const crPoint3 pos[4] = {{0, 0, 0}, {1, 2, 3}, {-1, 0, 5}, {2, 2, 2}};
        const crVector3 normals[4] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
        const uint32_t colors[4] = {0xFF102030, 0xFF102030, 0x80FF0000, 0xFFFFFFFF};
        crPoint3 uvws[8];
        for (int i = 0; i < 8; ++i)
            uvws[i] = crPoint3(i * 0.125f, 1.f - i * 0.125f, 0.f);
        span.AddVertexArray(4, pos, normals, colors, uvws, 2);
        for (uint16_t index : {0, 1, 2, 1, 2, 3})
            span.AddIndex(index);
        span.EndCreate();
        const std::string suffix = std::to_string(format);
        crRAMStream spanRecord;
        span.Write(&spanRecord);
        save(("geometry_" + suffix).c_str(), 1, format, spanRecord);

        voGBufferGroup group(format, false, false);
        uint32_t vb = 0, cell = 0, offset = 0, ib = 0, start = 0;
        uint16_t* indices = nullptr;
        if (group.ReserveVertStorage(span.fNumVerts, &vb, &cell, &offset,
                                     voGBufferGroup::kReserveInterleaved) &&
            group.ReserveIndexStorage(span.fNumIndices, &ib, &start, &indices)) {
            group.StuffToVertStorage(&span, vb, cell, offset, voGBufferGroup::kReserveInterleaved);
            for (uint32_t i = 0; i < span.fNumIndices; ++i)
                indices[i] = span.fIndexData[i];
            crRAMStream groupRecord;
            group.Write(&groupRecord);
            save(("group_" + suffix).c_str(), 0, format, groupRecord);
        }
    }
    voIcicle icicle;
    icicle.fProps = voSpan::kPropFacesSortable | voSpan::kWaterHeight;
    icicle.fILength = 6;
    icicle.fSortData.resize(2);
    icicle.fWaterHeight = 2.5f;
    crRAMStream icicleRecord;
    icicle.Write(&icicleRecord);
    save("icicle", 2, 0, icicleRecord);
}

// A drawable with spans in two entries, sorted faces, a skinned span and a
// palette entry, as a creatable record (no key) and in a page.
void DrawableSeeds() {
    auto build = [](voDrawableSpans& d) {
        d.SetNativeProperty(voDrawable::kPropSortFaces, true);
        for (int entry = 0; entry < 2; ++entry) {
            std::vector<voGeometrySpan*> spans;
            for (int i = 0; i < 2; ++i) {
                auto* geo = new voGeometrySpan;
                geo->BeginCreate(nullptr, crMatrix44(), 0);
                const crPoint3 pos[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, float(i)}};
                geo->AddVertexArray(4, pos, nullptr, nullptr, nullptr, 0);
                for (uint16_t idx : {0, 1, 2, 1, 2, 3})
                    geo->AddIndex(idx);
                geo->EndCreate();
                geo->fNumMatrices = static_cast<uint8_t>(entry * 3);
                spans.push_back(geo);
            }
            d.AppendDISpans(spans, voDrawable::kAllIndices, false);
        }
        d.AppendDIMatrixSpans(3);
        const size_t m = d.NewDIMatrixIndex();
        d.GetDISpans(static_cast<uint32_t>(m)).fIndices = {0, 1, 2};
    };

    voResManager* mgr = fuzz::StartResManager();
    {
        crRef<voDrawableSpans> d(new voDrawableSpans, crStealRef);
        build(*d);
        crRAMStream out;
        mgr->WriteCreatable(&out, d.Get());
        Save("creatable", "voDrawableSpans-spans", out);
    }
    const voLocation loc(0x7F00);
    if (mgr->CreatePage(loc, "FuzzAge", "Drawable")) {
        auto* d = new voDrawableSpans;
        const voKey key = mgr->NewKey("Spans", d, loc); // the key takes the reference
        build(*d);
        SavePage(mgr, loc, "Drawable", {key}, "voDrawableSpans-spans");
    }
    fuzz::StopResManager();
}

// Cluster groups: one with every kind of cluster (offsets and colours, a
// matrix-only one, an empty one) over a 100-vertex template, one whose
// clusters need two batches, one with a cluster too large for a buffer; for
// the cluster target, as creatable records (no key) and in a page.
void ClusterSeeds() {
    auto build = [](voClusterGroup& g, const std::vector<uint32_t>& counts, uint16_t format) {
        voSpanTemplate& t = *g.MakeTemplate();
        t.Alloc(100, format, 98);
        for (uint16_t v = 0; v < 100; ++v) {
            const float pos[3] = {float(v), float(v % 2), 0.f};
            std::memcpy(t.fData.data() + size_t(v) * t.fStride, pos, sizeof(pos));
        }
        for (uint16_t k = 0; k < 98; ++k) {
            t.fIndices[3 * k] = k;
            t.fIndices[3 * k + 1] = k + 1;
            t.fIndices[3 * k + 2] = k + 2;
        }
        const uint32_t codes[] = {voSpanEncoding::kPos888 | voSpanEncoding::kColRGB888,
                                  voSpanEncoding::kPosNone, voSpanEncoding::kPos161616,
                                  voSpanEncoding::kPos101010 | voSpanEncoding::kColAI88};
        uint32_t k = 0;
        for (uint32_t n : counts) {
            voCluster* c = g.AddCluster(codes[k++ % 4], 0.125f);
            for (uint32_t i = 0; i < n; ++i) {
                crMatrix44 l2w;
                l2w.MakeTranslateMat(crVector3(float(i), 0.f, float(k)));
                voSpanInstance* inst = g.AddInstance(c, l2w);
                for (size_t b = 0; b < inst->fPosDelta.size(); ++b)
                    inst->fPosDelta[b] = static_cast<uint8_t>(b * 3 + i);
                for (size_t b = 0; b < inst->fCol.size(); ++b)
                    inst->fCol[b] = static_cast<uint8_t>(b * 5);
            }
        }
        g.SetLOD(1.f, 100.f);
    };
    struct Seed {
        const char* fName;
        std::vector<uint32_t> fCounts;
        uint16_t fFormat;
    };
    const Seed seeds[] = {
        {"kinds", {3, 2, 0, 4}, 0x0017},
        {"two-batches", {200, 200}, 0x0407},
        {"too-large", {320, 1}, 0x0001},
    };

    voResManager* mgr = fuzz::StartResManager();
    for (const Seed& seed : seeds) {
        crRef<voClusterGroup> g(new voClusterGroup, crStealRef);
        build(*g, seed.fCounts, seed.fFormat);
        crRAMStream record;
        g->Write(&record, mgr);
        Save("clusters", std::string("voClusterGroup-") + seed.fName, record);
        crRAMStream out;
        mgr->WriteCreatable(&out, g.Get());
        Save("creatable", std::string("voClusterGroup-") + seed.fName, out);
    }
    const voLocation loc(0x7F10);
    if (mgr->CreatePage(loc, "FuzzAge", "Clusters")) {
        auto* g = new voClusterGroup;
        const voKey key = mgr->NewKey("Grass", g, loc); // the key takes the reference
        build(*g, {3, 2, 0, 4}, 0x0017);
        SavePage(mgr, loc, "Clusters", {key}, "voClusterGroup-kinds");
    }
    fuzz::StopResManager();
}

// Morph targets with two spans, texture-coordinate offsets and an empty
// span, alone and as the layers of a data set; a shared mesh of two spans;
// a print shape of its own size.
void MorphSeeds() {
    auto fill = [](voMorphDelta& d, uint16_t base) {
        d.SetWeight(0.75f);
        d.SetNumSpans(3);
        d.AllocDeltas(0, 3, 2);
        d.AllocDeltas(1, 0, 4);
        d.AllocDeltas(2, 2, 0);
        for (uint32_t s : {0u, 2u}) {
            voMorphSpan& span = d.GetSpan(s);
            for (size_t i = 0; i < span.fDeltas.size(); ++i) {
                span.fDeltas[i].fIdx = static_cast<uint16_t>(base + i);
                span.fDeltas[i].fPos.Set(float(i), 0.5f, -1.f);
                span.fDeltas[i].fNorm.Set(0.f, 0.25f, 0.f);
            }
            for (size_t i = 0; i < span.fUVWs.size(); ++i)
                span.fUVWs[i].Set(0.125f * float(i), 0.f, 0.f);
        }
    };

    voResManager* mgr = fuzz::StartResManager();
    {
        crRef<voMorphDelta> d(new voMorphDelta, crStealRef);
        fill(*d, 1);
        crRAMStream out;
        mgr->WriteCreatable(&out, d.Get());
        Save("creatable", "voMorphDelta-spans", out);
    }
    {
        crRef<voMorphDataSet> set(new voMorphDataSet, crStealRef);
        set->fMorphs.resize(2);
        for (uint16_t k = 0; k < 2; ++k) {
            voMorphDelta d;
            fill(d, k);
            set->fMorphs[k].AddDelta(d);
            set->fMorphs[k].AddDelta(d);
        }
        crRAMStream out;
        mgr->WriteCreatable(&out, set.Get());
        Save("creatable", "voMorphDataSet-layers", out);
    }
    {
        crRef<voSharedMesh> mesh(new voSharedMesh, crStealRef);
        for (int i = 0; i < 2; ++i) {
            auto geo = std::make_unique<voGeometrySpan>();
            geo->BeginCreate(nullptr, crMatrix44(), 1);
            const crPoint3 pos[3] = {{0, 0, 0}, {1, 0, float(i)}, {0, 1, 0}};
            geo->AddVertexArray(3, pos, nullptr, nullptr, pos, 1);
            for (uint16_t idx : {0, 1, 2})
                geo->AddIndex(idx);
            geo->EndCreate();
            mesh->fSpans.push_back(std::move(geo));
        }
        mesh->fFlags = voSharedMesh::kLayer0GlobalToMod;
        crRAMStream out;
        mgr->WriteCreatable(&out, mesh.Get());
        Save("creatable", "voSharedMesh-spans", out);
    }
    {
        crRef<voInstanceDrawInterface> di(new voInstanceDrawInterface, crStealRef);
        di->SetTargetID(3);
        di->SetSharedMesh(1, nullptr);
        crRAMStream out;
        mgr->WriteCreatable(&out, di.Get());
        Save("creatable", "voInstanceDrawInterface-slots", out);
    }
    {
        crRef<voMorphSequence> seq(new voMorphSequence, crStealRef);
        seq->GetMorphs().resize(2);
        voMorphDelta d;
        fill(d, 1);
        seq->GetMorphs()[1].AddDelta(d);
        crRAMStream out;
        mgr->WriteCreatable(&out, seq.Get());
        Save("creatable", "voMorphSequence-layers", out);
    }
    {
        crRef<voPrintShape> shape(new voPrintShape, crStealRef);
        shape->SetWidth(0.3f);
        shape->SetHeight(2.f);
        crRAMStream out;
        mgr->WriteCreatable(&out, shape.Get());
        Save("creatable", "voPrintShape-size", out);
    }
    fuzz::StopResManager();
}

// A shadow caster with every cast flag and settings of its own, as a
// creatable record (no key).
// Decal managers with settings and notify keys (the ripple family with its
// scales, a wake with and without its path, the shader kinds with their
// wave-set key), an active print shape with its manager keys and a cutter
// with its box, as creatable records (no key),
// so that the key counts have real records around them.
void DecalSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    const auto save = [mgr](voCreatable* cre, const std::string& name) {
        crRAMStream out;
        mgr->WriteCreatable(&out, cre);
        Save("creatable", name, out);
    };
    {
        crRef<voDynaFootMgr> foot(new voDynaFootMgr, crStealRef);
        foot->SetWaitOnEnable(true);
        foot->SetWetLength(10.f);
        foot->SetTiming(1.f, 4.f, 5.f);
        foot->SetMaxNumVerts(300);
        foot->AddNotify(voKey());
        foot->AddNotify(voKey());
        save(foot.Get(), "voDynaFootMgr-notifies");
    }
    {
        crRef<voDynaBulletMgr> bullet(new voDynaBulletMgr, crStealRef);
        bullet->SetScale(crVector3(0.5f, 0.5f, 1.f));
        bullet->SetPartyTime(2.f);
        save(bullet.Get(), "voDynaBulletMgr-settings");
    }
    {
        crRef<voActivePrintShape> shape(new voActivePrintShape, crStealRef);
        shape->AddDecalMgr(voKey());
        shape->AddDecalMgr(voKey());
        save(shape.Get(), "voActivePrintShape-managers");
    }
    {
        crRef<voCutter> cutter(new voCutter, crStealRef);
        cutter->SetLength(crVector3(0.5f, 1.f, 2.f));
        save(cutter.Get(), "voCutter-box");
    }
    {
        crRef<voDynaRippleMgr> ripple(new voDynaRippleMgr, crStealRef);
        ripple->SetUVWs(crVector3(3.f, 3.f, 1.f), crVector3(1.f, 1.f, 1.f));
        save(ripple.Get(), "voDynaRippleMgr-scales");
        crRef<voDynaWakeMgr> wake(new voDynaWakeMgr, crStealRef);
        wake->SetDefaultDir(crVector3(1.f, 0.f, 0.f));
        wake->SetWeights(0.5f, 2.f);
        save(wake.Get(), "voDynaWakeMgr-nopath");
        crRef<voAnimPath> path(new voAnimPath, crStealRef);
        wake->SetAnimPath(path.Get());
        save(wake.Get(), "voDynaWakeMgr-path");
        crRef<voDynaRippleVSMgr> rippleVS(new voDynaRippleVSMgr, crStealRef);
        save(rippleVS.Get(), "voDynaRippleVSMgr-waveset");
        crRef<voDynaTorpedoVSMgr> torpedoVS(new voDynaTorpedoVSMgr, crStealRef);
        save(torpedoVS.Get(), "voDynaTorpedoVSMgr-waveset");
        crRef<voDynaPuddleMgr> puddle(new voDynaPuddleMgr, crStealRef);
        save(puddle.Get(), "voDynaPuddleMgr-feet");
    }
    fuzz::StopResManager();
}

void CasterSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    crRef<voShadowCaster> caster(new voShadowCaster, crStealRef);
    caster->SetSelfShadow(true);
    caster->SetPerspective(true);
    caster->SetLimitRes(true);
    caster->SetBoost(1.5f);
    caster->SetAttenScale(2.f);
    caster->SetBlurScale(0.5f);
    crRAMStream out;
    mgr->WriteCreatable(&out, caster.Get());
    Save("creatable", "voShadowCaster-flags", out);
    fuzz::StopResManager();
}

// Render targets with both viewport forms, a cube and an environment map
// with region names, a shadow master and a post-effect modifier with
// settings of their own, as creatable records (no key).
void RenderTargetSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    auto save = [mgr](voCreatable* cre, const char* name) {
        crRAMStream out;
        mgr->WriteCreatable(&out, cre);
        Save("creatable", name, out);
    };
    crRef<voRenderTarget> absolute(new voRenderTarget(voBitmap::kIsOffscreen, 320, 240, 32, 24, 8),
                                   crStealRef);
    save(absolute.Get(), "voRenderTarget-absolute");
    crRef<voCubicRenderTarget> cube(new voCubicRenderTarget(voBitmap::kIsTexture, 8, 8, 32, 24, 0),
                                    crStealRef);
    save(cube.Get(), "voCubicRenderTarget-faces");
    crRef<voDynamicEnvMap> env(new voDynamicEnvMap(16, 16, 32), crStealRef);
    env->SetRefreshRate(0.5f);
    env->SetIncludeCharacters(true);
    env->SetVisRegionName("Lobby");
    env->SetVisRegionName("Hall");
    save(env.Get(), "voDynamicEnvMap-names");
    crRef<voPointShadowMaster> master(new voPointShadowMaster, crStealRef);
    master->SetAttenDist(4.f);
    master->SetMaxDist(90.f);
    master->SetMaxSize(128);
    master->SetProperty(voShadowMaster::kSelfShadow, true);
    save(master.Get(), "voPointShadowMaster-settings");
    crRef<voPostEffectMod> post(new voPostEffectMod, crStealRef);
    post->SetFovX(90.f);
    post->SetYon(250.f);
    save(post.Get(), "voPostEffectMod-camera");
    fuzz::StopResManager();
}

// Occluders with an occluder polygon and a hole, static and mobile, as
// creatable records (no key), so that the polygon and vertex counts have
// real values to grow from.
void OccluderSeeds() {
    auto build = [](voOccluder& occ) {
        std::vector<voCullPoly> polys(2);
        for (size_t i = 0; i < polys.size(); ++i) {
            voCullPoly& poly = polys[i];
            const float z = 10.f + static_cast<float>(i);
            poly.fFlags = i ? voCullPoly::kHole : voCullPoly::kTwoSided;
            poly.fVerts = {{-1, -1, z}, {-1, 1, z}, {1, 1, z}, {1, -1, z}};
            poly.fNorm = crVector3(0, 0, -1);
            poly.fDist = z;
            poly.fCenter = crPoint3(0, 0, z);
            poly.fRadius = 1.5f;
        }
        occ.SetPolyList(polys);
        occ.ComputeFromPolys();
    };
    voResManager* mgr = fuzz::StartResManager();
    {
        // Gone before the manager: each keys its debug proxy generator
        // with it.
        crRef<voOccluder> still(new voOccluder, crStealRef);
        crRef<voMobileOccluder> mobile(new voMobileOccluder, crStealRef);
        for (voOccluder* occ : {still.Get(), static_cast<voOccluder*>(mobile.Get())}) {
            build(*occ);
            crRAMStream out;
            mgr->WriteCreatable(&out, occ);
            Save("creatable", std::string(occ->ClassName()) + "-polys", out);
        }
    }
    fuzz::StopResManager();
}

// A spot light that belongs to a scene node and a visibility region, with
// every field away from its default, in a page with the node and region.
void LightSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    const voLocation loc(0x7F01);
    if (mgr->CreatePage(loc, "FuzzAge", "Light")) {
        const voKey nodeKey = mgr->NewKey("Node", new voSceneNode, loc);
        auto* region = new voVisRegion;
        const voKey regionKey = mgr->NewKey("Region", region, loc);
        auto* light = new voSpotLightInfo;
        const voKey lightKey = mgr->NewKey("Spot", light, loc);
        light->SetAmbient(crColorRGBA(0.1f, 0.2f, 0.3f, 1.f));
        light->SetDiffuse(crColorRGBA(0.5f, 0.6f, 0.7f, 2.f));
        light->SetSpecular(crColorRGBA(1.f, 1.f, 1.f, 1.f));
        crMatrix44 l2w, w2l;
        l2w.MakeTranslateMat(crVector3(1, 2, 3));
        w2l.MakeTranslateMat(crVector3(-1, -2, -3));
        light->SetLightToLocal(l2w, w2l);
        light->SetConstantAttenuation(1.f);
        light->SetQuadraticAttenuation(0.5f);
        light->SetSpotInner(0.2f);
        light->SetSpotOuter(0.6f);
        light->ISetSceneNode(nodeKey);
        crRef<voGenRefMsg> ref(
            new voGenRefMsg(lightKey, voRefMsg::kOnCreate, 0, voLightInfo::kVisRegion), crStealRef);
        ref->SetRef(region);
        light->MsgReceive(ref.Get());

        crRAMStream record;
        mgr->WriteCreatable(&record, light);
        Save("creatable", "voSpotLightInfo-region", record);

        SavePage(mgr, loc, "Light", {nodeKey, regionKey, lightKey}, "voSpotLightInfo-region");
    }
    fuzz::StopResManager();
}

// A particle system with two emitters, one with a steady generator of two
// sources and one with a one-time generator, as a creatable record: the
// fuzzer then mutates emitter counts, capacities and source counts.
void ParticleSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    crRef<voParticleSystem> sys(new voParticleSystem, crStealRef);
    sys->Init(4, 2, 300, 3, nullptr, nullptr, nullptr, nullptr, nullptr);
    sys->SetPreSim(0.25f);
    auto* simple = new voSimpleParticleGenerator;
    simple->Init(-1.f, 1.f, 2.f, 10.f, {{crPoint3(1, 2, 3), 0.5f, 0.25f}, {crPoint3(), 1, 2}}, 0.1f,
                 1.f, 2.f, 0.5f, 0.5f, 1.f, 1.5f, 1.f, 0.2f);
    auto* once = new voOneTimeParticleGenerator;
    once->Init({{1, 1, 1}, {2, 2, 2}}, {{0, 0, 1}, {0, 1, 0}}, 1.f, 1.f, 0.5f, 1.f, 0.3f);
    auto* a = new voParticleEmitter;
    a->Init(sys.Get(), 100, 0, voParticleEmitter::kNeedsUpdate, crColorRGBA(1, 1, 1, 1), simple);
    auto* b = new voParticleEmitter;
    b->Init(sys.Get(), 50, 1, voParticleEmitter::kNeedsUpdate, crColorRGBA(1, 0, 0, 1), once);
    sys->AddEmitter(a);
    sys->AddEmitter(b);
    crRAMStream out;
    mgr->WriteCreatable(&out, sys.Get());
    Save("creatable", "voParticleSystem-emitters", out);

    // A box volume of six planes.
    crRef<voConvexVolume> box(new voConvexVolume, crStealRef);
    box->SetLocalPlanes({{{1, 0, 0}, 1},
                         {{-1, 0, 0}, 1},
                         {{0, 1, 0}, 1},
                         {{0, -1, 0}, 1},
                         {{0, 0, 1}, 1},
                         {{0, 0, -1}, 1}});
    crRAMStream boxOut;
    mgr->WriteCreatable(&boxOut, box.Get());
    Save("creatable", "voConvexVolume-box", boxOut);
    fuzz::StopResManager();
}

// A material whose one layer is a chain of three: an animated layer over a
// state-driven one over a plain layer, all in one page, so that the pages
// the fuzzer makes name layers under layers (and, mutated, loops of them).
void MaterialSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    const voLocation loc(0x7F01);
    if (mgr->CreatePage(loc, "FuzzAge", "Material")) {
        auto* base = new voLayer;
        base->InitToDefault();
        auto* driven = new voLayerSDLAnimation;
        driven->SetVarName("doorPos");
        auto* top = new voLayerAnimation;
        auto* mat = new crGMaterial;
        // Each key takes the one reference.
        const std::vector<voKey> keys = {
            mgr->NewKey("Base", base, loc), mgr->NewKey("Driven", driven, loc),
            mgr->NewKey("Top", top, loc), mgr->NewKey("Mat", mat, loc)};
        driven->Attach(base);
        top->Attach(driven);
        mat->SetLayer(top, 0);
        SavePage(mgr, loc, "Material", keys, "crGMaterial-layers");
    }
    fuzz::StopResManager();
}

// Water wave sets, plain and with the reference object and buoy parts of
// the record switched on, for the creatable target.
void WaveSetSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    for (bool optional : {false, true}) {
        crRef<voWaveSet7> ws(new voWaveSet7, crStealRef);
        ws->SetWaterHeight(2.5f);
        ws->SetWindDir(crVector3(1.f, 0.5f, 0.f));
        ws->SetWaterTint(crColorRGBA(0.2f, 0.3f, 0.4f, 0.8f));
        if (optional) {
            ws->SetFlag(voWaveSet7::kHasRefObject);
            ws->SetFlag(voWaveSet7::kHasBuoys);
        }
        crRAMStream out;
        mgr->WriteCreatable(&out, ws.Get());
        Save("creatable", optional ? "voWaveSet7-buoys" : "voWaveSet7-plain", out);
    }
    fuzz::StopResManager();
}

// The FNT resources and BDF files of the font importers' tests.
void FontFileSeeds() {
    Save("fnt", "v2.fnt", test::StandardFNT(0x0200).Bytes());
    Save("fnt", "v3.fnt", test::StandardFNT(0x0300).Bytes());
    test::FNTResource gaps = test::StandardFNT(0x0300);
    gaps.widths[3] = -1;
    gaps.points = 300;
    Save("fnt", "gaps.fnt", gaps.Bytes());
    const std::string a = test::BDFChar("A", 65, 5, 3, {"F8", "88", "F8"});
    const std::string b = test::BDFChar("B", 321, 9, 2, {"FF80AB", "8"});
    Save("bdf", "plain.bdf", test::BDFFile("2.1", "", a + b));
    Save("bdf", "skip.bdf", test::BDFFile("2.1", "", a + test::BDFChar("x", -1, 8, 1, {"FF"}) + b));
    Save("bdf", "properties.bdf",
         "STARTFONT 2.1\nFONT Plain\nFONTBOUNDINGBOX 10 4 0 0\nSTARTPROPERTIES 2\n"
         "FACE_NAME \"Nice Face\"\nWEIGHT_NAME \"Bold\"\nENDPROPERTIES\nCHARS 1\n" +
             a + "ENDFONT\n");
}
