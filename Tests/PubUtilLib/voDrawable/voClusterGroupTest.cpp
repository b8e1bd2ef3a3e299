// Cluster groups: the template and encoding sizes, the record (round trip
// and refused records), the reference handling, and the unpacking into a
// drawable on the first evaluation.
#include "DrawableTestSupport.h"

#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "support/RecordBytes.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "voDrawable/voClusterGroup.h"
#include "voDrawable/voDrawableSpans.h"
#include "voScene/voVisMgr.h"
#include "voScene/voVisRegion.h"
#include "voSurface/crGMaterial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace drawtest {
namespace {

using Enc = voSpanEncoding;

// The weight and texture-coordinate bits are clear, so a buffer unpacked from this format has
// vertex format 0.
constexpr uint16_t kPosNormCol =
    voSpanTemplate::kPosMask | voSpanTemplate::kNormMask | voSpanTemplate::kColorMask; // stride 28

// Copies from the start up to GetEOF, wherever the stream's position is. The result is independent
// of the stream.
std::vector<uint8_t> Bytes(crRAMStream& s) {
    return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetEOF());
}

crMatrix44 Translate(float x, float y, float z) {
    crMatrix44 m;
    m.MakeTranslateMat(crVector3(x, y, z));
    return m;
}

// A template of kPosNormCol (or format) whose vertex v lies at (v, v % 2,
// 0), faces +z and has the colour 0x80102030; a strip of triangles.
void FillTemplate(voSpanTemplate& t, uint16_t verts, uint16_t format = kPosNormCol) {
    // A strip of n vertices has n - 2 triangles: 100 vertices give 98 triangles and 294 indices.
    // Below three vertices the subtraction would wrap in 16 bits (1 - 2 becomes 65535), hence the
    // 0.
    const uint16_t tris = verts >= 3 ? verts - 2 : 0;
    // Alloc comes first: it sets the stride and sizes the data and index arrays that the loops
    // below write into.
    t.Alloc(verts, format, tris);
    // The offsets are computed for absent channels too, but the mask tests in the loop keep those
    // from being written. Texture coordinates, weights and the second colour are left for the
    // caller to fill.
    const uint32_t pos = voSpanTemplate::ChannelOffset(format, voSpanTemplate::kPosition);
    const uint32_t norm = voSpanTemplate::ChannelOffset(format, voSpanTemplate::kNormal);
    const uint32_t col = voSpanTemplate::ChannelOffset(format, voSpanTemplate::kColor);
    for (uint16_t v = 0; v < verts; ++v) {
        uint8_t* p = t.fData.data() + size_t(v) * t.fStride;
        // The vertices zigzag through (0,0), (1,1), (2,0), (3,1), so no triangle is degenerate.
        // Four of them span x from 0 to 3 and y from 0 to 1, the numbers behind the bounds checked
        // later.
        const float xyz[3] = {float(v), float(v % 2), 0.f};
        const float n[3] = {0.f, 0.f, 1.f};
        // The four bytes differ, so a swapped or lost colour byte shows up in a comparison.
        const uint32_t c = 0x80102030;
        if (format & voSpanTemplate::kPosMask)
            std::memcpy(p + pos, xyz, 12);
        if (format & voSpanTemplate::kNormMask)
            std::memcpy(p + norm, n, 12);
        if (format & voSpanTemplate::kColorMask)
            std::memcpy(p + col, &c, 4);
    }
    // Four vertices give the indices 0 1 2 1 2 3. The winding alternates from one triangle to the
    // next. The tests compare index values and take the normal from the vertex, so the facing does
    // not matter here.
    for (uint16_t k = 0; k < tris; ++k) {
        t.fIndices[3 * k] = k;
        t.fIndices[3 * k + 1] = k + 1;
        t.fIndices[3 * k + 2] = k + 2;
    }
}

// The unpacked vertex v of vertex buffer vb of buffer group g.
struct Vtx {
    crPoint3 fPos;
    crVector3 fNorm;
    uint32_t fColor;
};
// v counts from the start of the whole vertex buffer, not from a cluster's or an instance's first
// vertex. The fields are copied out with memcpy, so the raw bytes need no particular alignment.
Vtx ReadVertex(voGBufferGroup& g, uint32_t vb, uint32_t v) {
    const uint8_t* p = g.GetVertBufferData(vb) + size_t(v) * g.GetVertexSize();
    // Without skin weights the normal follows the position at byte 12. Three weights and the index
    // word push it to 12 + 12 + 4 = 28. The index word counts only when there are weights and the
    // format has bit 0x40.
    const uint32_t norm = 12 + 4 * g.GetNumSkinWeights() +
                          (g.GetNumSkinWeights() && (g.GetVertexFormat() & 0x40) ? 4 : 0);
    float f[6];
    std::memcpy(f, p, 12);
    std::memcpy(f + 3, p + norm, 12);
    Vtx out{crPoint3(f[0], f[1], f[2]), crVector3(f[3], f[4], f[5]), 0};
    // The colour sits directly behind the 12 bytes of the normal.
    std::memcpy(&out.fColor, p + norm + 12, 4);
    return out;
}

float Length(const crVector3& v) {
    return std::sqrt(v.fX * v.fX + v.fY * v.fY + v.fZ * v.fZ);
}

TEST(SpanTemplateTest, StridesAndChannelOffsets) {
    struct Case {
        uint16_t fFormat;
        uint32_t fStride;
    } cases[] = {
        {0x0017, 40}, // position, normal, colour, one texture-coordinate triple
        {0x0001, 12}, {0x0000, 0},
        {0x0407, 32}, {0x032F, 12 + 12 + 4 + 4 + 24 + 12}, // three weights, index word, two UVWs
    };
    // The stride is the sum of the channels that the format's bits announce. 0x0407 has position,
    // normal, colour and second colour, 12 + 12 + 4 + 4 = 32, and a format of 0 takes no bytes at
    // all.
    for (const Case& c : cases)
        EXPECT_EQ(voSpanTemplate::CalcStride(c.fFormat), c.fStride) << std::hex << c.fFormat;

    // Position, weights, index word, normal, colour, second colour, UVWs.
    const uint16_t all = 0x07FF & ~0x00E0; // one UVW, three weights
    using T = voSpanTemplate;
    // Each offset is the one before it plus that channel's width: 12 for the position gives 12,
    // three weights of 4 give 24, the index word gives 28, the normal 40, and the two colours 44
    // and 48.
    const uint32_t expected[] = {0, 12, 24, 28, 40, 44, 48};
    const T::Channel channels[] = {T::kPosition, T::kWeight, T::kWgtIdx, T::kNormal,
                                   T::kColor,    T::kColor2, T::kUVW};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(T::ChannelOffset(all, channels[i]), expected[i]) << i;
    // The texture-coordinate triple begins at 48 and takes 12 bytes, which makes 60.
    EXPECT_EQ(T::CalcStride(all), 60u);
}

TEST(SpanEncodingTest, BytesPerVertex) {
    struct Case {
        uint32_t fCode;
        uint32_t fPos, fCol;
    } cases[] = {
        {Enc::kPosNone, 0, 0},
        {Enc::kPos888, 3, 0},
        {Enc::kPos161616, 6, 0},
        {Enc::kPos101010, 4, 0},
        {Enc::kPos008, 1, 0},
        {Enc::kColA8, 0, 1},
        {Enc::kColI8, 0, 1},
        {Enc::kColAI88, 0, 2},
        {Enc::kColRGB888, 0, 3},
        {Enc::kColARGB8888, 0, 4},
        {Enc::kPos888 | Enc::kColRGB888, 3, 3},
        // More than one bit in a part: no data for that part.
        {Enc::kPos888 | Enc::kPos008 | Enc::kColI8, 0, 1},
        {Enc::kPos161616 | Enc::kColA8 | Enc::kColI8, 6, 0},
    };
    // Both sizes come from the same code but are judged apart: two position bits cancel the
    // offsets and leave the colour at 1 byte, and two colour bits cancel the colour and leave the
    // offsets at 6.
    for (const Case& c : cases) {
        EXPECT_EQ(Enc::PosStride(c.fCode), c.fPos) << std::hex << c.fCode;
        EXPECT_EQ(Enc::ColStride(c.fCode), c.fCol) << std::hex << c.fCode;
    }
}

// Tests either build a group by hand with NewGroup and Ref, or pass its record through Load to get
// a group as a page would deliver it. The helpers that make objects or keys put the keys in fKeys,
// which holds them until TearDown.
class ClusterGroupTest : public test::TestResMgrFixture {
protected:
    // The keys are dropped before the base class tears down. As a member, the vector would
    // otherwise keep them until the fixture is destroyed, which happens after TearDown.
    void TearDown() override {
        fKeys.clear();
        test::TestResMgrFixture::TearDown();
    }

    voClusterGroup* NewGroup(const char* name = "Grass") {
        voKey key;
        auto* g = fMgr->AddLoaded<voClusterGroup>(name, &key);
        fKeys.push_back(key);
        return g;
    }
    voDrawableSpans* NewDrawable() {
        voKey key;
        auto* d = fMgr->AddLoaded<voDrawableSpans>("Unpacked", &key);
        fKeys.push_back(key);
        return d;
    }
    template <class T>
    T* NewObject(const char* name) {
        voKey key;
        auto* obj = fMgr->AddLoaded<T>(name, &key);
        fKeys.push_back(key);
        return obj;
    }
    // Calls MsgReceive directly and returns its answer, which says that the message was handled,
    // not that the object was accepted: an object of the wrong class sent as a light also gives
    // true. context says what happened to the reference, type which slot of the group it concerns.
    bool Ref(voClusterGroup* g, crKeyedObject* obj, uint8_t context, int8_t type) {
        crRef<voGenRefMsg> msg(new voGenRefMsg(g->GetKey(), context, -1, type), crStealRef);
        msg->SetRef(obj);
        return g->MsgReceive(msg.Get());
    }
    // The group's record past its key part.
    std::vector<uint8_t> Record(voClusterGroup* g) {
        // The key is written a second time on its own, just to learn its length, and that many
        // bytes are cut from the front. What remains does not contain the group's name, so records
        // of differently named groups can be compared, or put behind another key by Load.
        crRAMStream out, key;
        g->Write(&out, fMgr);
        fMgr->WriteKey(&key, g->GetKey());
        const std::vector<uint8_t> all = Bytes(out);
        return std::vector<uint8_t>(all.begin() + key.GetEOF(), all.end());
    }
    // A group loaded from its page record: a new key, then the record.
    voClusterGroup* Load(const char* name, const std::vector<uint8_t>& afterKey) {
        // The key exists without an object at first. The record is the new key followed by the
        // given bytes, and loading makes the object and lets it read them.
        const voKey key = fMgr->AddKey(name, voClusterGroup::Index());
        fKeys.push_back(key);
        crRAMStream rec;
        fMgr->WriteKey(&rec, key);
        rec.Write(static_cast<uint32_t>(afterKey.size()), afterKey.data());
        fMgr->SetRecord(key, Bytes(rec), test::TestResMgr::FactoryMaker(voClusterGroup::Index()));
        // Loading is expected to succeed for damaged records too: the object then exists but stays
        // empty.
        EXPECT_TRUE(fMgr->Load(key));
        return voClusterGroup::ConvertNoRef(key->ObjectIsLoaded());
    }
    // One evaluation broadcast, as a frame sends it.
    void Frame() {
        // No receiver is named, so a group is reached only if it has registered for this message
        // type.
        auto* msg = new voEvalMsg;
        msg->SetBCastFlag(voMessage::kBCastByExactType);
        msg->Send();
    }

    // Tests that make keys themselves add them here as well, so that they are released in
    // TearDown.
    std::vector<voKey> fKeys;
};

// ---- record ----

TEST_F(ClusterGroupTest, RecordRoundTripsWithEveryPart) {
    // The written record is first compared with bytes assembled by hand, then loaded into a second
    // group and compared part by part, and finally that group is written again.
    voClusterGroup* g = NewGroup();
    auto* mat = NewObject<crGMaterial>("Mat");
    auto* light = new TestLight;
    fKeys.push_back(fMgr->MakeKey("Light", light));
    auto* region = NewObject<voVisRegion>("Region");
    // A key without an object is enough here, because the record stores the node's key and the
    // group hands back just that key.
    const voKey node = fMgr->AddKey("Node");
    fKeys.push_back(node);

    // The template must be filled before instances are added: AddInstance sizes the per-vertex
    // arrays from its vertex count, 100 vertices times 3 bytes giving 300.
    FillTemplate(*g->MakeTemplate(), 100, 0x0017);
    EXPECT_EQ(g->GetTemplate()->fStride, 40);
    voCluster* coded = g->AddCluster(Enc::kPos888 | Enc::kColRGB888, 0.25f);
    for (int i = 0; i < 2; ++i) {
        voSpanInstance* inst = g->AddInstance(coded, Translate(float(i), 2.f, 3.f));
        ASSERT_EQ(inst->fPosDelta.size(), 300u);
        ASSERT_EQ(inst->fCol.size(), 300u);
        for (size_t b = 0; b < 300; ++b) {
            // The values wrap at 256: byte 299 of instance 1 is 300, stored as 44. Adding i makes
            // the two instances differ, so an exchange of their offsets would be noticed.
            inst->fPosDelta[b] = static_cast<uint8_t>(b + i);
            inst->fCol[b] = static_cast<uint8_t>(7 * b);
        }
    }
    voCluster* plain = g->AddCluster(Enc::kPosNone, 1.f);
    g->AddInstance(plain, Translate(5.f, 0.f, 0.f));
    g->AddCluster(Enc::kColI8, 1.f); // no instances
    EXPECT_TRUE(Ref(g, mat, voRefMsg::kOnCreate, voClusterGroup::kRefMaterial));
    EXPECT_TRUE(Ref(g, region, voRefMsg::kOnCreate, voClusterGroup::kRefRegion));
    EXPECT_TRUE(Ref(g, light, voRefMsg::kOnCreate, voClusterGroup::kRefLight));
    g->SetLOD(2.f, 50.f);
    g->SetRenderLevel(voRenderLevel(0x12345678));
    g->SetSceneNode(node);

    crRAMStream out;
    g->Write(&out, fMgr);

    // Past the key part and the template: the material key, then the
    // clusters, each instance its matrix and, for the coded cluster,
    // 300 + 300 bytes.
    crRAMStream prefix;
    // The expected bytes are written with the same key and template writers the group uses, so
    // this test checks the order of the parts and not how a key is encoded.
    fMgr->WriteKey(&prefix, g->GetKey());
    g->GetTemplate()->Write(&prefix);
    fMgr->WriteKey(&prefix, mat->GetKey());
    // The cluster count takes 4 bytes. Each cluster has a head of 9: the code byte, the scale
    // float and the instance count. An instance adds 48 for its matrix, twelve floats, and 600
    // more in the coded cluster. Together that is 4 + 1305 + 57 + 9 = 1375.
    const uint32_t clusterBytes = 4 + (9 + 2 * (48 + 600)) + (9 + 48) + 9;
    crRAMStream tail;
    // The order is fixed: region count and keys, light count and keys, the two LOD distances, the
    // render level, the scene node's key.
    tail.WriteLE32(1);
    fMgr->WriteKey(&tail, region->GetKey());
    tail.WriteLE32(1);
    fMgr->WriteKey(&tail, light->GetKey());
    tail.WriteLEFloat(2.f);
    tail.WriteLEFloat(50.f);
    tail.WriteLE32(0x12345678);
    fMgr->WriteKey(&tail, node);
    ASSERT_EQ(out.GetEOF(), prefix.GetEOF() + clusterBytes + tail.GetEOF());
    const std::vector<uint8_t> all = Bytes(out);
    EXPECT_EQ(std::vector<uint8_t>(all.begin(), all.begin() + prefix.GetEOF()), Bytes(prefix));
    // Skipping the 4 bytes of the cluster count leads to the first cluster's code byte.
    EXPECT_EQ(all[prefix.GetEOF() + 4], Enc::kPos888 | Enc::kColRGB888);
    EXPECT_EQ(std::vector<uint8_t>(all.end() - tail.GetEOF(), all.end()), Bytes(tail));

    voClusterGroup* copy = Load("Copy", Record(g));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->GetTemplate(), nullptr);
    EXPECT_EQ(copy->GetTemplate()->fData, g->GetTemplate()->fData);
    EXPECT_EQ(copy->GetTemplate()->fIndices, g->GetTemplate()->fIndices);
    EXPECT_EQ(copy->GetTemplate()->fStride, 40);
    ASSERT_EQ(copy->GetNumClusters(), 3u);
    for (uint32_t c = 0; c < 3; ++c) {
        const voCluster& a = *g->GetCluster(c);
        const voCluster& b = *copy->GetCluster(c);
        EXPECT_EQ(b.fEncoding.fCode, a.fEncoding.fCode);
        // Exact comparison is right, since the float is stored bit for bit and never recomputed.
        EXPECT_EQ(b.fEncoding.fPosScale, a.fEncoding.fPosScale);
        // The link back to the group is not in the record, so reading has to set it, and to the
        // new group rather than the one that was written.
        EXPECT_EQ(b.fGroup, copy);
        ASSERT_EQ(b.fInsts.size(), a.fInsts.size());
        for (size_t i = 0; i < a.fInsts.size(); ++i) {
            EXPECT_EQ(b.fInsts[i]->fPosDelta, a.fInsts[i]->fPosDelta);
            EXPECT_EQ(b.fInsts[i]->fCol, a.fInsts[i]->fCol);
            // 48 bytes are the twelve floats the record holds for a matrix.
            EXPECT_EQ(0, std::memcmp(b.fInsts[i]->fL2W, a.fInsts[i]->fL2W, 48));
        }
    }
    // The keys arrive as references (the test manager delivers loaded ones
    // at once).
    EXPECT_EQ(copy->GetMaterial(), mat);
    // The copied keys lead to the very objects the source group uses, so comparing pointers is
    // enough.
    EXPECT_EQ(copy->GetRegions(), std::vector<voVisRegion*>{region});
    EXPECT_EQ(copy->GetLights(), std::vector<voLightInfo*>{light});
    EXPECT_EQ(copy->GetLOD().fMinDist, 2.f);
    EXPECT_EQ(copy->GetLOD().fMaxDist, 50.f);
    EXPECT_EQ(copy->GetRenderLevel().Level(), 0x12345678u);
    EXPECT_EQ(copy->GetSceneNode(), node);
    EXPECT_FALSE(copy->IsUnPacked());

    // Past the object's own key, the same record.
    EXPECT_EQ(Record(copy), Record(g));
}

// The record keeps one byte of the code: an encoding above it is written
// without its colours, so that the record still reads back.
TEST_F(ClusterGroupTest, WritesOnlyWhatTheStoredCodeAnnounces) {
    // Offsets must survive and colours must go, in the code as well as in the data. If the colour
    // bytes were written although the stored code does not announce them, the reader would take
    // them for the next part of the record.
    voClusterGroup* g = NewGroup();
    FillTemplate(*g->MakeTemplate(), 4);
    voCluster* c = g->AddCluster(Enc::kPos888 | Enc::kColARGB8888, 1.f);
    // In memory the colours are complete: 4 vertices times 4 bytes.
    EXPECT_EQ(g->AddInstance(c, crMatrix44())->fCol.size(), 16u);
    voClusterGroup* copy = Load("Copy", Record(g));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetNumClusters(), 1u);
    EXPECT_EQ(copy->GetCluster(0)->fEncoding.fCode, Enc::kPos888);
    // 4 vertices times the 3 bytes of kPos888.
    EXPECT_EQ(copy->GetCluster(0)->fInsts[0]->fPosDelta.size(), 12u);
    EXPECT_TRUE(copy->GetCluster(0)->fInsts[0]->fCol.empty());
}

struct RefusedCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* fName;
    // Load puts the key in front, so the function starts with the template's vertex count.
    std::function<void(crStream*, crResMgr*)> fWrite; // the record after the key part
};

class ClusterGroupRefusedTest : public ClusterGroupTest,
                                public testing::WithParamInterface<RefusedCase> {};

// A damaged record leaves a group without template or clusters that never
// unpacks, and a line in the resources log.
TEST_P(ClusterGroupRefusedTest, LeavesNothingAndLogs) {
    crRAMStream s;
    GetParam().fWrite(&s, fMgr);
    // The log is shared with the tests that ran before. Searching from its present end finds only
    // lines this load adds.
    const size_t logged = test::ResourcesLog().size();
    voClusterGroup* g = Load("Damaged", Bytes(s));
    // A refused record still leaves an object behind its key. What it must not leave is part of
    // the data, even if the damage comes after clusters that were read in full.
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetTemplate(), nullptr);
    EXPECT_EQ(g->GetNumClusters(), 0u);
    EXPECT_NE(test::ResourcesLog().find("voClusterGroup: record dropped", logged),
              std::string::npos);
    // The group gets its chance to unpack, and must neither mark itself as unpacked nor make a
    // drawable.
    Frame();
    EXPECT_FALSE(g->IsUnPacked());
    EXPECT_FALSE(g->GetDrawable());
}

// A template of n vertices of format f and t triangles, all indices 0.
void Template(crStream* s, uint16_t n, uint16_t f, uint16_t t) {
    // Three 16-bit counts come first. The stride is not stored, because the reader derives it from
    // the format. Three vertices of kPosNormCol with one triangle take 6 + 84 + 6 = 96 bytes. A
    // format of 0 writes no vertex data, whatever n is.
    s->WriteLE16(n);
    s->WriteLE16(f);
    s->WriteLE16(t);
    for (uint32_t i = 0; i < n * voSpanTemplate::CalcStride(f); ++i)
        s->WriteByte(0);
    for (uint32_t i = 0; i < t * 3u; ++i)
        s->WriteLE16(0);
}

// One cluster of `insts` instances with code 0 after a valid template.
void Cluster(crStream* s, crResMgr* mgr, uint32_t insts, uint32_t written) {
    // insts is the count the record claims, written the number of matrices that really follow, 12
    // floats each. Passing different values makes a record that promises more than it holds. The
    // empty key in front stands in the material's place.
    mgr->WriteKey(s, voKey());
    s->WriteLE32(1);
    s->WriteByte(0);
    s->WriteLEFloat(1.f);
    s->WriteLE32(insts);
    for (uint32_t i = 0; i < written * 12; ++i)
        s->WriteLEFloat(0.f);
}

// The cases damage the record further and further along: the template, the cluster counts and
// arrays, the unpacked size, then the tail. The last argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClusterGroupRefusedTest,
    testing::Values(RefusedCase{"TemplateCut",
                                [](crStream* s, crResMgr*) {
                                    // 10 vertices of 28 bytes would need 280 bytes, but only 4
                                    // follow the counts.
                                    s->WriteLE16(10);
                                    s->WriteLE16(kPosNormCol);
                                    s->WriteLE16(0);
                                    s->WriteLE32(0);
                                }},
                    RefusedCase{"IndexPastTheVertices",
                                [](crStream* s, crResMgr* mgr) {
                                    s->WriteLE16(3);
                                    s->WriteLE16(voSpanTemplate::kPosMask);
                                    s->WriteLE16(1);
                                    for (int i = 0; i < 9; ++i)
                                        s->WriteLEFloat(0.f);
                                    // With three vertices the valid indices are 0 to 2, so 3 is
                                    // the first one out of range.
                                    for (uint16_t idx : {0, 1, 3})
                                        s->WriteLE16(idx);
                                    Cluster(s, mgr, 0, 0);
                                }},
                    RefusedCase{"ClusterCountBeyondTheRecord",
                                [](crStream* s, crResMgr* mgr) {
                                    Template(s, 3, kPosNormCol, 1);
                                    mgr->WriteKey(s, voKey());
                                    // At 9 bytes or more per cluster this count would need over 9
                                    // billion bytes, more than 32 bits can express, and nothing
                                    // follows it.
                                    s->WriteLE32(0x40000000);
                                }},
                    RefusedCase{"InstanceCountBeyondTheRecord",
                                [](crStream* s, crResMgr* mgr) {
                                    Template(s, 3, kPosNormCol, 1);
                                    // 0x01000000 matrices of 48 bytes would take about 805 million
                                    // bytes. The record has two of them, 96 bytes.
                                    Cluster(s, mgr, 0x01000000, 2);
                                }},
                    RefusedCase{"InstanceArraysBeyondTheRecord",
                                [](crStream* s, crResMgr* mgr) {
                                    // 1000 vertices of offsets and colours per instance:
                                    // one instance's matrix fits, its arrays do not.
                                    Template(s, 1000, voSpanTemplate::kPosMask, 0);
                                    mgr->WriteKey(s, voKey());
                                    s->WriteLE32(1);
                                    s->WriteByte(Enc::kPos161616 | Enc::kColRGB888);
                                    s->WriteLEFloat(1.f);
                                    s->WriteLE32(1);
                                    // The first 12 floats are the matrix. The arrays need 1000
                                    // times (6 + 3) = 9000 bytes, but the remaining 100 floats
                                    // supply 400, so checking the space for the matrix alone would
                                    // not catch this.
                                    for (int i = 0; i < 12 + 100; ++i)
                                        s->WriteLEFloat(0.f);
                                }},
                    RefusedCase{"UnpackedSizeBeyondTheLimit",
                                [](crStream* s, crResMgr* mgr) {
                                    // Vertices without stored channels cost nothing in
                                    // the record, but each instance unpacks 65535 of
                                    // them (2 MB): a few dozen matrices would ask for
                                    // more than the limit.
                                    Template(s, 65535, 0, 0);
                                    // 40 matrices take just 1920 bytes but stand for 40 times
                                    // 65535 vertices, about 80 MB unpacked. All 40 are present and
                                    // the tail below is complete, so the counts agree with the
                                    // record's length and only the unpacked size speaks against
                                    // it.
                                    Cluster(s, mgr, 40, 40);
                                    s->WriteLE32(0);
                                    s->WriteLE32(0);
                                    s->WriteLEFloat(0.f);
                                    s->WriteLEFloat(0.f);
                                    s->WriteLE32(0);
                                    mgr->WriteKey(s, voKey());
                                }},
                    RefusedCase{"RegionCountBeyondTheRecord",
                                [](crStream* s, crResMgr* mgr) {
                                    Template(s, 3, kPosNormCol, 1);
                                    Cluster(s, mgr, 1, 1);
                                    // The cluster before it is complete, so the region count needs
                                    // a check of its own against what is left of the record.
                                    s->WriteLE32(0x7FFFFFFF);
                                }},
                    RefusedCase{"EndsBeforeTheRenderLevel",
                                [](crStream* s, crResMgr* mgr) {
                                    Template(s, 3, kPosNormCol, 1);
                                    Cluster(s, mgr, 1, 1);
                                    // No regions, no lights, and one of the two LOD distances: the
                                    // record stops in the middle of its fixed tail. The cluster
                                    // already read must be dropped all the same.
                                    s->WriteLE32(0);
                                    s->WriteLE32(0);
                                    s->WriteLEFloat(0.f);
                                }}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.fName; });

// ---- references ----

TEST_F(ClusterGroupTest, RegionsSetTheirBitsAndLeaveTheNormalBitCleared) {
    voClusterGroup* g = NewGroup();
    // A manager local to the test hands out the indices. Regions must be registered before they
    // are sent to the group, because the group's bits are the regions' indices.
    voVisMgr mgr;
    auto* inside = NewObject<voVisRegion>("Inside");
    auto* hides = NewObject<voVisRegion>("Hides");
    auto* replaces = NewObject<voVisRegion>("Replaces");
    // The flags are set before registration, and the second argument of Register agrees with
    // kIsNot: true for this region, false for the others.
    hides->SetProperty(voVisRegion::kIsNot, true);
    replaces->SetProperty(voVisRegion::kReplaceNormal, true);
    mgr.Register(inside, false);
    mgr.Register(hides, true);
    mgr.Register(replaces, false);
    const uint32_t in = static_cast<uint32_t>(inside->GetIndex());
    const uint32_t not_ = static_cast<uint32_t>(hides->GetIndex());
    const uint32_t rep = static_cast<uint32_t>(replaces->GetIndex());

    EXPECT_TRUE(Ref(g, hides, voRefMsg::kOnCreate, voClusterGroup::kRefRegion));
    EXPECT_TRUE(g->GetVisNot().IsBitSet(not_));
    EXPECT_TRUE(g->GetVisSet().Empty()) << "a kIsNot region leaves the set untouched";
    // A request counts as an addition like a creation, and a region the group already has is not
    // added again.
    EXPECT_TRUE(Ref(g, hides, voRefMsg::kOnRequest, voClusterGroup::kRefRegion));
    EXPECT_EQ(g->GetRegions().size(), 1u) << "no duplicate";
    // Destruction takes the region out as removal does, and its bit in the not-set goes with it.
    EXPECT_TRUE(Ref(g, hides, voRefMsg::kOnDestroy, voClusterGroup::kRefRegion));
    EXPECT_TRUE(g->GetVisNot().Empty());
    EXPECT_TRUE(g->GetVisSet().Empty());

    EXPECT_TRUE(Ref(g, inside, voRefMsg::kOnCreate, voClusterGroup::kRefRegion));
    EXPECT_TRUE(g->GetVisSet().IsBitSet(in));
    // A replace message adds its region and drops none: the one added before it is still listed at
    // the end. Because this region has kReplaceNormal, the normal bit goes as well.
    EXPECT_TRUE(Ref(g, replaces, voRefMsg::kOnReplace, voClusterGroup::kRefRegion));
    EXPECT_TRUE(g->GetVisSet().IsBitSet(rep));
    EXPECT_FALSE(g->GetVisSet().IsBitSet(voVisMgr::kNormal));
    // Removal clears the region's own bit and nothing else, so the bit of the region that stays is
    // still set.
    EXPECT_TRUE(Ref(g, replaces, voRefMsg::kOnRemove, voClusterGroup::kRefRegion));
    EXPECT_FALSE(g->GetVisSet().IsBitSet(rep));
    EXPECT_FALSE(g->GetVisSet().IsBitSet(voVisMgr::kNormal)) << "not set again";
    EXPECT_TRUE(g->GetVisSet().IsBitSet(in));
    EXPECT_EQ(g->GetRegions(), std::vector<voVisRegion*>{inside});
    // The regions live until TearDown, the manager only until the end of this test, so they are
    // taken out first, with the same flag they were registered with.
    mgr.UnRegister(inside, false);
    mgr.UnRegister(hides, true);
    mgr.UnRegister(replaces, false);
}

TEST_F(ClusterGroupTest, MaterialAndLightReferences) {
    voClusterGroup* g = NewGroup();
    auto* mat = NewObject<crGMaterial>("Mat");
    auto* a = new TestLight;
    auto* b = new TestLight;
    fKeys.push_back(fMgr->MakeKey("A", a));
    fKeys.push_back(fMgr->MakeKey("B", b));

    EXPECT_TRUE(Ref(g, mat, voRefMsg::kOnCreate, voClusterGroup::kRefMaterial));
    EXPECT_EQ(g->GetMaterial(), mat);
    // Removal empties the slot, so the group does not hold on to a material it has been told to
    // let go.
    EXPECT_TRUE(Ref(g, mat, voRefMsg::kOnRemove, voClusterGroup::kRefMaterial));
    EXPECT_EQ(g->GetMaterial(), nullptr);

    EXPECT_TRUE(Ref(g, a, voRefMsg::kOnCreate, voClusterGroup::kRefLight));
    EXPECT_TRUE(Ref(g, b, voRefMsg::kOnRequest, voClusterGroup::kRefLight));
    // The third message brings a light that is already listed, so the list keeps two entries in
    // the order they first arrived. The material that follows is handled but not added, as it does
    // not convert to a light.
    EXPECT_TRUE(Ref(g, a, voRefMsg::kOnReplace, voClusterGroup::kRefLight));
    EXPECT_TRUE(Ref(g, mat, voRefMsg::kOnCreate, voClusterGroup::kRefLight)) << "not a light";
    EXPECT_EQ(g->GetLights(), (std::vector<voLightInfo*>{a, b}));
    EXPECT_TRUE(Ref(g, a, voRefMsg::kOnDestroy, voClusterGroup::kRefLight));
    EXPECT_EQ(g->GetLights(), std::vector<voLightInfo*>{b});
}

// ---- unpacking ----

// A group read from its record with its key registers for the evaluation
// message and unpacks on the first one into a drawable of its own name and
// page, handed to its scene node, with the material's slot filled.
TEST_F(ClusterGroupTest, UnpacksOnTheFirstFrameIntoOneBuffer) {
    // The source group only supplies the record. The group under test is the one Load makes from
    // it, because reading the record is what registers a group for the evaluation message.
    voClusterGroup* src = NewGroup("Source");
    auto* mat = NewObject<crGMaterial>("Mat");
    const voKey node = fMgr->AddKey("Node");
    fKeys.push_back(node);
    // 4 vertices and 2 triangles, so each instance adds 4 vertices and 6 indices.
    FillTemplate(*src->MakeTemplate(), 4);
    voCluster* a = src->AddCluster(Enc::kPosNone, 1.f);
    for (int i = 0; i < 3; ++i)
        src->AddInstance(a, Translate(10.f * float(i), 0.f, 0.f));
    voCluster* b = src->AddCluster(Enc::kPosNone, 1.f);
    for (int i = 0; i < 2; ++i)
        src->AddInstance(b, Translate(0.f, 100.f + float(i), 0.f));
    src->AddCluster(Enc::kPosNone, 1.f); // no instances
    EXPECT_TRUE(Ref(src, mat, voRefMsg::kOnCreate, voClusterGroup::kRefMaterial));
    src->SetLOD(1.f, 80.f);
    src->SetRenderLevel(voRenderLevel(voRenderLevel::kBlendRendMajorLevel, 3));
    src->SetSceneNode(node);
    // Loaded from the record, as a page load makes it.
    voClusterGroup* g = Load("Grass", Record(src));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->GetNumClusters(), 3u);
    EXPECT_FALSE(g->IsUnPacked());

    Frame();
    ASSERT_TRUE(g->IsUnPacked());
    ASSERT_TRUE(g->GetDrawable());
    EXPECT_EQ(g->GetDrawable()->GetName(), "Grass");
    EXPECT_EQ(g->GetDrawable()->GetUoid().GetLocation(), g->GetKey()->GetUoid().GetLocation());
    auto* d = voDrawableSpans::ConvertNoRef(g->GetDrawable()->ObjectIsLoaded());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetSceneNode(), node);
    EXPECT_EQ(d->GetRenderLevel().Level(), src->GetRenderLevel().Level());
    ASSERT_EQ(d->GetMaterials().size(), 1u);
    EXPECT_EQ(d->GetMaterials()[0], mat);
    EXPECT_NE(d->GetSpaceTree(), nullptr);

    ASSERT_EQ(d->GetNumSpans(), 3u);
    // There is one source index per span, and the empty cluster's span is counted here too.
    ASSERT_EQ(d->GetSpanSourceIndices().size(), 3u);
    ASSERT_EQ(d->GetNumBufferGroups(), 1u);
    voGBufferGroup& group = *d->GetBufferGroup(0);
    EXPECT_EQ(group.GetVertexFormat(), 0);
    ASSERT_EQ(group.GetNumVertexBuffers(), 1u);
    // Five instances of 4 vertices make 20, and five of 6 indices make 30.
    EXPECT_EQ(group.GetVertBufferCount(0), 20u);
    ASSERT_EQ(group.GetNumIndexBuffers(), 1u);
    EXPECT_EQ(group.GetIndexBufferCount(0), 30u);

    struct Range {
        // Starts are running sums over the clusters before: 3 instances take 12 vertices and 18
        // indices, 2 take 8 and 12. The empty cluster starts where the data ends, at 20 and 30,
        // with no length.
        uint32_t fV, fVLen, fI, fILen;
    } ranges[] = {{0, 12, 0, 18}, {12, 8, 18, 12}, {20, 0, 30, 0}};
    for (uint32_t s = 0; s < 3; ++s) {
        const auto& ic = static_cast<const voIcicle&>(*d->GetSpan(s));
        EXPECT_EQ(ic.fTypeMask, kVertexSpan | kIcicleSpan);
        EXPECT_EQ(ic.fProps, 0x420u);
        EXPECT_EQ(ic.fMaterialIdx, 0);
        EXPECT_EQ(ic.fMinDist, 1.f);
        EXPECT_EQ(ic.fMaxDist, 80.f);
        EXPECT_EQ(ic.fGroupIdx, 0u);
        EXPECT_EQ(ic.fVBufferIdx, 0u);
        EXPECT_EQ(ic.fVStartIdx, ranges[s].fV) << s;
        EXPECT_EQ(ic.fCellOffset, ranges[s].fV) << s;
        EXPECT_EQ(ic.fVLength, ranges[s].fVLen) << s;
        EXPECT_EQ(ic.fIStartIdx, ranges[s].fI) << s;
        EXPECT_EQ(ic.fIPackedIdx, ranges[s].fI) << s;
        EXPECT_EQ(ic.fILength, ranges[s].fILen) << s;
    }
    // Each instance's indices count from its own first vertex.
    const uint16_t* idx = group.GetIndexBufferData(0);
    // The template's indices 0 1 2 1 2 3, raised by the 4 vertices of the first instance.
    const std::vector<uint16_t> second = {4, 5, 6, 5, 6, 7};
    EXPECT_EQ(std::vector<uint16_t>(idx + 6, idx + 12), second);
    // Index 18 is the first of the second cluster, whose vertices begin at 12. Index 29 is the
    // last of its second instance: 12 + 4 + 3 = 19.
    EXPECT_EQ(idx[18], 12);
    EXPECT_EQ(idx[29], 19);
    // Vertices in world space, the box around them.
    EXPECT_EQ(ReadVertex(group, 0, 9).fPos, crPoint3(21.f, 1.f, 0.f));
    // 17 = 12 + 4 + 1: vertex 1 of the second cluster's second instance. The template has it at
    // (1, 1, 0), and that instance is moved by 101 along y.
    EXPECT_EQ(ReadVertex(group, 0, 17).fPos, crPoint3(1.f, 102.f, 0.f));
    EXPECT_EQ(ReadVertex(group, 0, 17).fColor, 0x80102030u) << "template colour kept";
    // The template reaches from 0 to 3 in x, and the instances are moved by 0, 10 and 20, so the
    // box ends at 23. The second cluster, at y 100 and beyond, must not widen it.
    const crBounds3Ext& box = d->GetSpan(0)->fWorldBounds;
    EXPECT_EQ(box.GetMins(), crPoint3(0.f, 0.f, 0.f));
    EXPECT_EQ(box.GetMaxs(), crPoint3(23.f, 1.f, 0.f));

    // Once only.
    const voKey made = g->GetDrawable();
    // A second evaluation must leave the first drawable in place, and a new key here would mean
    // the group had unpacked again.
    Frame();
    EXPECT_EQ(g->GetDrawable(), made);
}

// Clusters that do not fit together go into batches, each in a vertex
// buffer of its own; a cluster too large for one buffer (32000 vertices is
// already too many) unpacks to nothing, with a line in the log.
TEST_F(ClusterGroupTest, BatchesAndClustersTooLargeForABuffer) {
    voClusterGroup* g = NewGroup();
    FillTemplate(*g->MakeTemplate(), 100); // 98 triangles, 294 indices
    // With 100 vertices and 294 indices per instance the clusters come to 10000, 32000, 5000 and
    // 4000 vertices, and to 29400, 94080, 14700 and 11760 indices.
    const uint32_t counts[] = {100, 320, 50, 40};
    for (uint32_t n : counts) {
        voCluster* c = g->AddCluster(Enc::kPosNone, 1.f);
        for (uint32_t i = 0; i < n; ++i)
            g->AddInstance(c, Translate(float(i), 0.f, 0.f));
    }
    voDrawableSpans* d = NewDrawable();
    const size_t logged = test::ResourcesLog().size();
    // The drawable is asked directly, so the group needs neither a record nor an evaluation
    // message here.
    d->UnPackCluster(g);
    EXPECT_NE(test::ResourcesLog().find("cluster 1 of 32000 vertices", logged), std::string::npos);

    ASSERT_EQ(d->GetNumSpans(), 4u);
    // The cast is unchecked. It relies on every span made from a cluster being an icicle.
    auto icicle = [&](uint32_t s) -> const voIcicle& {
        return static_cast<const voIcicle&>(*d->GetSpan(s));
    };
    // Cluster 0 (10000 vertices, 29400 indices) and the refused cluster 1
    // share a batch; cluster 2 (14700 indices) would pass the index limit,
    // so it starts the next, and cluster 3 (11760) joins it.
    EXPECT_EQ(icicle(0).fVLength, 10000u);
    // The refused cluster still has its span, only an empty one, so that span numbers go on
    // matching cluster numbers.
    EXPECT_EQ(icicle(1).fVLength, 0u);
    EXPECT_EQ(icicle(1).fILength, 0u);
    EXPECT_EQ(icicle(1).fVBufferIdx, icicle(0).fVBufferIdx);
    EXPECT_EQ(icicle(2).fVLength, 5000u);
    EXPECT_EQ(icicle(3).fVLength, 4000u);
    // The vertices alone would have fitted, 10000 + 5000. The indices force the split, 29400 +
    // 14700 = 44100. In the new batch 14700 + 11760 = 26460 stays below the limit.
    EXPECT_EQ(icicle(2).fVStartIdx, 0u) << "a buffer of its own";
    EXPECT_EQ(icicle(3).fVStartIdx, 5000u);
    EXPECT_EQ(icicle(3).fVBufferIdx, icicle(2).fVBufferIdx);
    EXPECT_EQ(icicle(3).fIStartIdx, icicle(2).fIStartIdx + 14700);
    // The next batch may be in another buffer group or in another buffer of the same group. Either
    // is accepted.
    const bool ownBuffer = icicle(2).fGroupIdx != icicle(0).fGroupIdx ||
                           icicle(2).fVBufferIdx != icicle(0).fVBufferIdx;
    EXPECT_TRUE(ownBuffer);
    for (uint32_t s = 0; s < 4; ++s) {
        const voIcicle& ic = icicle(s);
        voGBufferGroup& group = *d->GetBufferGroup(ic.fGroupIdx);
        // 32000 itself is already too many, hence the strict comparison for both counts.
        EXPECT_LT(group.GetVertBufferCount(ic.fVBufferIdx), 32000u);
        EXPECT_LT(group.GetIndexBufferCount(ic.fIBufferIdx), 32000u);
        const uint16_t* idx = group.GetIndexBufferData(ic.fIBufferIdx);
        for (uint32_t i = ic.fIStartIdx; i < ic.fIStartIdx + ic.fILength; ++i) {
            // Every index of a span must point into that span's own vertices. An index base
            // carried over from another cluster or batch would fall outside the range.
            ASSERT_GE(idx[i], ic.fVStartIdx) << s;
            ASSERT_LT(idx[i], ic.fVStartIdx + ic.fVLength) << s;
        }
    }
}

// Per-vertex offsets and colours by code; normals renormalised whenever an
// instance has arrays, left as transformed otherwise.
TEST_F(ClusterGroupTest, DecodesOffsetsAndColours) {
    struct Case {
        const char* fName;
        uint32_t fCode;
        // The length must equal the bytes per vertex of the code. The loop below repeats these
        // bytes for each vertex into arrays that AddInstance sized from the code, and a longer
        // list would run past their end.
        std::vector<uint8_t> fPos; // one vertex's bytes
        std::vector<uint8_t> fCol;
        // Bytes are signed, so 0xFE is -2. The 16-bit values have their low byte first, so 0x00
        // 0x01 is 256. The four bytes of 101010 form 0x00300C05, whose ten-bit fields from the
        // bottom are 5, 3 and 3.
        crPoint3 fOffset; // before scaling
        // I8 repeats its byte in the three lower bytes and keeps the template's 0x80. RGB888
        // replaces those bytes in the order stored, also under 0x80. ARGB8888 replaces the whole
        // colour, read with the low byte first.
        uint32_t fColor;  // the template's is 0x80102030
    } cases[] = {
        {"none", 0, {}, {}, {0, 0, 0}, 0x80102030},
        {"888", Enc::kPos888, {1, 0xFE, 3}, {}, {1, -2, 3}, 0x80102030},
        {"161616", Enc::kPos161616, {0x00, 0x01, 0xFF, 0xFF, 2, 0}, {}, {256, -1, 2}, 0x80102030},
        {"008", Enc::kPos008, {0xFC}, {}, {0, 0, -4}, 0x80102030},
        {"101010", Enc::kPos101010, {0x05, 0x0C, 0x30, 0x00}, {}, {5, 3, 3}, 0x80102030},
        {"A8", Enc::kColA8, {}, {0x44}, {0, 0, 0}, 0x00102074}, // ORed into the lowest byte
        {"I8", Enc::kColI8, {}, {0x44}, {0, 0, 0}, 0x80444444},
        {"AI88", Enc::kColAI88, {}, {0x44, 0x99}, {0, 0, 0}, 0x00444444},
        {"RGB888",
         Enc::kPos888 | Enc::kColRGB888,
         {1, 1, 1},
         {0x11, 0x22, 0x33},
         {1, 1, 1},
         0x80112233},
        {"ARGB8888", Enc::kColARGB8888, {}, {0x44, 0x33, 0x22, 0x11}, {0, 0, 0}, 0x11223344},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        voClusterGroup* g = NewGroup(c.fName);
        FillTemplate(*g->MakeTemplate(), 3);
        voCluster* cl = g->AddCluster(c.fCode, 0.5f);
        crMatrix44 l2w;
        // The translation is put in after the scale and is not scaled itself: a point p becomes 2p
        // + (0, 0, 10).
        l2w.MakeScaleMat(crVector3(2.f, 2.f, 2.f));
        l2w.SetTranslate(crVector3(0.f, 0.f, 10.f));
        voSpanInstance* inst = g->AddInstance(cl, l2w);
        for (uint32_t v = 0; v < 3; ++v) {
            std::copy(c.fPos.begin(), c.fPos.end(), inst->fPosDelta.begin() + v * c.fPos.size());
            std::copy(c.fCol.begin(), c.fCol.end(), inst->fCol.begin() + v * c.fCol.size());
        }
        voDrawableSpans* d = NewDrawable();
        d->UnPackCluster(g);
        voGBufferGroup& group = *d->GetBufferGroup(0);
        const Vtx v1 = ReadVertex(group, 0, 1); // template (1, 1, 0)
        // The offset is scaled by the cluster's 0.5 and added to the template position before the
        // matrix is applied. For 888 with (1, -2, 3) that gives x = 2 * 1.5 = 3, y = 2 * 0 = 0 and
        // z = 10 + 3 = 13.
        const crPoint3 expected(2.f * (1.f + 0.5f * c.fOffset.fX),
                                2.f * (1.f + 0.5f * c.fOffset.fY),
                                10.f + 2.f * 0.5f * c.fOffset.fZ);
        EXPECT_EQ(v1.fPos, expected);
        EXPECT_EQ(v1.fColor, c.fColor);
        const bool arrays = !c.fPos.empty() || !c.fCol.empty();
        // The inverse transpose of a scale by 2 halves the normal.
        EXPECT_NEAR(Length(v1.fNorm), arrays ? 1.f : 0.5f, 0.01f);
        // The length would be the same for a flipped normal, so the direction is checked too.
        EXPECT_GT(v1.fNorm.fZ, 0.f);
    }
}

// The template's channels land where the buffer's vertex keeps them,
// whether the template's layout differs (no second colour: a 40-byte
// template vertex fills a 44-byte buffer vertex; skin weights with their
// index word) or matches it and is copied an instance at a time.
TEST_F(ClusterGroupTest, TemplateChannelsMoveIntoTheBufferLayout) {
    using T = voSpanTemplate;
    struct Case {
        uint16_t fFormat;
        uint8_t fBufFormat;
        // The buffer's vertex has room for a second colour whether or not the template has one. In
        // the first case the colour is at 24, the empty second colour at 28 and the texture
        // coordinates at 32, 4 bytes further than in the template. In the last, weights and index
        // word move the normal to 28, and 56 template bytes become 60.
        uint32_t fStride, fNorm, fColor, fUVW; // in the buffer's vertex
    } cases[] = {
        {0x0017, 0x01, 44, 12, 24, 32},
        {0x0417, 0x01, 44, 12, 24, 32},
        {0x031F, 0x71, 60, 28, 40, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fFormat);
        voClusterGroup* g = NewGroup(ST::format("G{}", c.fFormat).c_str());
        voSpanTemplate& t = *g->MakeTemplate();
        // This fills position, normal and colour. The loop below adds the other channels at the
        // offsets the template's own format gives.
        FillTemplate(t, 3, c.fFormat);
        for (uint16_t v = 0; v < 3; ++v) {
            uint8_t* p = t.fData.data() + v * t.fStride;
            // Fractions like these are exact in binary, so the values can be compared for equality
            // after copying.
            const float uvw[3] = {0.25f * v, 0.5f, 0.75f};
            std::memcpy(p + T::ChannelOffset(c.fFormat, T::kUVW), uvw, 12);
            if (c.fFormat & T::kColor2Mask) {
                const uint32_t second = 0x11223344u + v;
                std::memcpy(p + T::ChannelOffset(c.fFormat, T::kColor2), &second, 4);
            }
            // The one format here with weights, 0x031F, also has the index word, so a single test
            // covers both.
            if (c.fFormat & T::kWeightMask) {
                const float w[3] = {0.5f, 0.25f, 0.125f};
                std::memcpy(p + T::ChannelOffset(c.fFormat, T::kWeight), w, 12);
                const uint32_t idx = 0x00030201u;
                std::memcpy(p + T::ChannelOffset(c.fFormat, T::kWgtIdx), &idx, 4);
            }
        }
        // Code 0 means no per-vertex arrays, and the default matrix moves nothing, so the buffer
        // must show the template's own values.
        g->AddInstance(g->AddCluster(0, 1.f), crMatrix44());
        voDrawableSpans* d = NewDrawable();
        d->UnPackCluster(g);
        voGBufferGroup& group = *d->GetBufferGroup(0);
        EXPECT_EQ(group.GetVertexFormat(), c.fBufFormat);
        ASSERT_EQ(group.GetVertexSize(), c.fStride);
        // The third vertex is read, because a wrong stride would not show at the first.
        const uint8_t* p = group.GetVertBufferData(0) + 2 * c.fStride;
        float f[3];
        std::memcpy(f, p, 12);
        EXPECT_EQ(crPoint3(f[0], f[1], f[2]), crPoint3(2.f, 0.f, 0.f));
        std::memcpy(f, p + c.fNorm, 12);
        EXPECT_EQ(crPoint3(f[0], f[1], f[2]), crPoint3(0.f, 0.f, 1.f));
        std::memcpy(f, p + c.fUVW, 12);
        EXPECT_EQ(crPoint3(f[0], f[1], f[2]), crPoint3(0.5f, 0.5f, 0.75f));
        // The two colours lie side by side and are read together.
        uint32_t colors[2];
        std::memcpy(colors, p + c.fColor, 8);
        EXPECT_EQ(colors[0], 0x80102030u);
        // The third vertex's second colour is 0x11223344 + 2. A template without that channel must
        // leave a zero, not whatever the memory held.
        EXPECT_EQ(colors[1], (c.fFormat & T::kColor2Mask) ? 0x11223346u : 0u);
        if (c.fFormat & T::kWeightMask) {
            // The weights follow the position at 12, and three of them put the index word at 24.
            std::memcpy(f, p + 12, 12);
            EXPECT_EQ(crPoint3(f[0], f[1], f[2]), crPoint3(0.5f, 0.25f, 0.125f));
            uint32_t idx;
            std::memcpy(&idx, p + 24, 4);
            EXPECT_EQ(idx, 0x00030201u);
        }
    }
}

// The group's visibility bits go to the drawable and every icicle, its
// lights to every icicle as permanent lights; a drawable that does not
// draw passes that on.
TEST_F(ClusterGroupTest, VisibilityLightsAndNoDraw) {
    voClusterGroup* g = NewGroup();
    voVisMgr mgr;
    auto* region = NewObject<voVisRegion>("Region");
    // The region needs its index before it is sent to the group, which turns that index into a
    // visibility bit.
    mgr.Register(region, false);
    auto* light = new TestLight;
    fKeys.push_back(fMgr->MakeKey("Light", light));
    EXPECT_TRUE(Ref(g, region, voRefMsg::kOnCreate, voClusterGroup::kRefRegion));
    EXPECT_TRUE(Ref(g, light, voRefMsg::kOnCreate, voClusterGroup::kRefLight));
    FillTemplate(*g->MakeTemplate(), 3);
    // Two clusters of one instance each make two spans, so the checks cover more than the first.
    for (int k = 0; k < 2; ++k)
        g->AddInstance(g->AddCluster(0, 1.f), crMatrix44());

    voDrawableSpans* d = NewDrawable();
    // Set before unpacking, so that the spans are made from a drawable that already has the
    // property.
    d->SetNativeProperty(voDrawable::kPropNoDraw, true);
    d->UnPackCluster(g);
    const uint32_t bit = static_cast<uint32_t>(region->GetIndex());
    EXPECT_TRUE(d->GetVisSet().IsBitSet(bit));
    for (uint32_t s = 0; s < 2; ++s) {
        const voSpan& span = *d->GetSpan(s);
        EXPECT_TRUE(span.GetVisBit(bit));
        // The light must be in the list that false selects and not in the other one.
        EXPECT_EQ(span.GetPermaLights(false), std::vector<voLightInfo*>{light});
        EXPECT_TRUE(span.GetPermaLights(true).empty());
        // Ordinary unpacked spans carry 0x420, and the property adds the lowest bit. The mask
        // leaves other bits out of the comparison.
        EXPECT_EQ(span.fProps & 0x421u, 0x421u);
    }
    // The region outlives the local manager, so it is taken out before the manager goes.
    mgr.UnRegister(region, false);
}

} // namespace
} // namespace drawtest
