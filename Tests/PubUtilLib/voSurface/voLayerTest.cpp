// Layers: channels shared down a chain, the chain operations, the record and
// the reference messages of textures, shaders and underlays.
#include "SurfaceTestSupport.h"

#include "voGImage/voMipmap.h"
#include "voMessage/voMatRefMsg.h"
#include "voSurface/voShader.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

using namespace surfacetest;

namespace {

// A layer that owns the opacity alone, as a fade layer does.
class OpacityLayer : public voLayerInterface {
public:
    // The channel has to be owned before the write: fOpacity is a pointer, and owning the channel
    // gives the layer storage of its own. The other channels stay unowned and read the layer
    // below.
    OpacityLayer() {
        IOwnChannels(kOpacity);
        *fOpacity = 0.25f;
    }
    void SetOwnOpacity(float v) { *fOpacity = v; }
};

// Layers get one-letter names here so that a whole chain can be compared as a string such as
// "ABC", top first.
class LayerTest : public SurfaceFixture {
protected:
    // The chain from `top` down, as letters of the layers in fNames.
    std::string Chain(voLayerInterface* top) {
        // The walk ends at the layer without an underlay, so a ring would keep it from ending. A
        // layer not made through Named shows as '?'.
        std::string out;
        for (voLayerInterface* l = top; l; l = l->GetUnderLay()) {
            // The count is asked first because the map's index operator would add an entry for an
            // unknown layer.
            out += fNames.count(l) ? fNames[l] : '?';
            // Links must agree in both directions.
            if (l->GetUnderLay()) {
                // This is an EXPECT because the ASSERT macros return without a value and cannot be
                // used in a function that returns a string.
                EXPECT_EQ(l->GetUnderLay()->GetOverLay(), l);
            }
        }
        return out;
    }
    // The letter serves both as the key's name and as the label in Chain, so it should be used
    // once in a test.
    template <class T>
    T* Named(char name) {
        T* l = Make<T>(std::string(1, name).c_str());
        fNames[l] = name;
        return l;
    }
    std::map<voLayerInterface*, char> fNames;
};

TEST_F(LayerTest, UnownedChannelsReadAndWriteTheOwnerBelow) {
    voLayer* base = Named<voLayer>('B');
    base->InitToDefault();
    base->SetBlendFlags(crGMatState::kBlendAlpha);
    base->SetOpacity(0.8f);
    base->SetAmbientColor(crColorRGBA(0.1f, 0.2f, 0.3f, 1.f));
    OpacityLayer* fade = Named<OpacityLayer>('F');
    fade->Attach(base);

    // The opacity exists twice, 0.25 above and 0.8 below, and neither disturbs the other. The
    // remaining reads go through to the base, down to its default bias of -1.
    EXPECT_FLOAT_EQ(fade->GetOpacity(), 0.25f);
    EXPECT_FLOAT_EQ(base->GetOpacity(), 0.8f);
    EXPECT_EQ(fade->GetBlendFlags(), uint32_t(crGMatState::kBlendAlpha));
    EXPECT_EQ(fade->GetAmbientColor(), crColorRGBA(0.1f, 0.2f, 0.3f, 1.f));
    EXPECT_FLOAT_EQ(fade->GetLODBias(), -1.f);

    // A texture written into the owner is seen through the layer above.
    voMipmap* tex = Make<voMipmap>("Tex");
    // The write comes after the attach, so this holds only if the upper layer points at the
    // owner's storage. A copy taken when attaching would still show no texture.
    base->SetTexture(tex);
    EXPECT_EQ(fade->GetTexture(), tex);
    base->SetZFlags(crGMatState::kZNoZWrite);
    EXPECT_EQ(fade->GetZFlags(), uint32_t(crGMatState::kZNoZWrite));
    // The texture was set directly and not through a reference message, so it is taken out by hand
    // before the objects go.
    base->SetTexture(nullptr);
}

TEST_F(LayerTest, AttachDetachAndRemoveKeepTheChainConsistent) {
    auto* a = Named<OpacityLayer>('A');
    auto* b = Named<OpacityLayer>('B');
    auto* c = Named<OpacityLayer>('C');
    auto* d = Named<voLayer>('D');
    d->InitToDefault();

    // Attach returns the layer it was called on, also when it refuses or has nothing to do, so the
    // result does not tell whether the chain changed.
    EXPECT_EQ(a->Attach(b), a);
    EXPECT_EQ(a->Attach(c), a) << "goes under the bottom of the chain";
    EXPECT_EQ(Chain(a), "ABC");
    // A layer already in the chain and a null are both ignored. Linking B a second time would put
    // it below C and close a ring.
    EXPECT_EQ(a->Attach(b), a);
    EXPECT_EQ(a->Attach(nullptr), a);
    EXPECT_EQ(Chain(a), "ABC");
    a->Attach(d);
    EXPECT_EQ(Chain(a), "ABCD");
    EXPECT_EQ(a->BottomOfStack(), d);
    EXPECT_EQ(d->TopOfStack(), a);

    // Remove of a middle layer closes the gap; of the top returns the old
    // underlay.
    EXPECT_EQ(a->Remove(b), a);
    // The removed layer must lose both of its links, or a later walk from it would enter a chain
    // it no longer belongs to.
    EXPECT_EQ(Chain(a), "ACD");
    EXPECT_EQ(b->GetUnderLay(), nullptr);
    EXPECT_EQ(b->GetOverLay(), nullptr);
    // With the top removed the caller needs the new top, C, since A no longer leads to the chain.
    EXPECT_EQ(a->Remove(a), c);
    EXPECT_EQ(Chain(c), "CD");
    EXPECT_EQ(a->GetUnderLay(), nullptr);
    EXPECT_FLOAT_EQ(a->GetLODBias(), -1.f) << "a lone layer reads the defaults";

    // Detach of a layer that is not in the chain changes nothing.
    EXPECT_EQ(c->Detach(b), c);
    EXPECT_EQ(Chain(c), "CD");
    // Detach of the layer itself gives none; of the underlay leaves the layer
    // alone with its unowned channels cleared.
    EXPECT_EQ(c->Detach(c), nullptr);
    // Detaching C from itself returned null but left the links alone: C still reads the 2 written
    // into D. Once D is detached C goes back to the default of -1.
    d->SetLODBias(2.f);
    EXPECT_FLOAT_EQ(c->GetLODBias(), 2.f);
    EXPECT_EQ(c->Detach(d), c);
    EXPECT_EQ(Chain(c), "C");
    EXPECT_FLOAT_EQ(c->GetLODBias(), -1.f);
    EXPECT_EQ(d->GetOverLay(), nullptr);
}

// B lies between A and D, and A's unowned channels point into D as well. Detaching must therefore
// reset the pointers of every layer above the cut, not just those of D's neighbour.
TEST_F(LayerTest, DetachDeepInTheChainLeavesNoPointerIntoTheDetachedPart) {
    auto* a = Named<OpacityLayer>('A');
    auto* b = Named<OpacityLayer>('B');
    auto* d = Named<voLayer>('D');
    a->Attach(b);
    a->Attach(d);
    d->SetLODBias(3.f);
    // The value passes through B, which does not own the bias either.
    EXPECT_FLOAT_EQ(a->GetLODBias(), 3.f);
    a->Detach(d);
    EXPECT_EQ(Chain(a), "AB");
    EXPECT_FLOAT_EQ(a->GetLODBias(), -1.f) << "A must not read D's storage any more";
}

TEST_F(LayerTest, AttachRefusesLoopsAndChainsPastTheLimit) {
    auto* a = Named<OpacityLayer>('A');
    auto* b = Named<OpacityLayer>('B');
    auto* c = Named<OpacityLayer>('C');
    a->Attach(b);
    b->Attach(c);
    // The cases cover the top under itself, the top under the bottom, the top under the middle and
    // the bottom under itself. Each would close a ring, so the chain must read the same after each
    // one.
    struct Case {
        voLayerInterface* on;
        voLayerInterface* under;
    } cases[] = {{a, a}, {c, a}, {b, a}, {c, c}};
    for (const auto& k : cases) {
        k.on->Attach(k.under);
        EXPECT_EQ(Chain(a), "ABC");
    }

    std::vector<OpacityLayer*> layers;
    // Two layers more than the limit are made, so the last two attaches have to be refused.
    for (int i = 0; i < voLayerInterface::kMaxChainDepth + 2; ++i)
        layers.push_back(Make<OpacityLayer>(("M" + std::to_string(i)).c_str()));
    int depth = 1;
    for (size_t i = 1; i < layers.size(); ++i) {
        // Each layer is attached to the same top and goes to the bottom of the chain. The depth is
        // counted again by walking the links, so it grows by one a round until it stays at the
        // limit.
        layers[0]->Attach(layers[i]);
        depth = 0;
        for (voLayerInterface* l = layers[0]; l; l = l->GetUnderLay())
            ++depth;
    }
    EXPECT_EQ(depth, voLayerInterface::kMaxChainDepth);
}

TEST_F(LayerTest, UnderlayMessagesAttachAndDetachAndRefuseLoops) {
    auto* a = Named<OpacityLayer>('A');
    auto* b = Named<voLayer>('B');
    auto* c = Named<voLayer>('C');
    // The message is given straight to the layer, without the dispatcher, so it takes effect at
    // once and no reference is made on the key. The final UnRef gives up the sender's hold on the
    // message.
    auto send = [&](voLayerInterface* to, uint8_t context, crKeyedObject* ref) {
        auto* msg = new voLayRefMsg(to->GetKey(), context, 0, voLayRefMsg::kUnderLay);
        msg->SetContext(context);
        msg->SetRef(ref);
        EXPECT_TRUE(to->MsgReceive(msg));
        msg->UnRef();
    };
    send(a, voRefMsg::kOnCreate, b);
    EXPECT_EQ(Chain(a), "AB");
    // A replace drops the old underlay first. Treated as a plain attach it would put C below B and
    // give "ABC".
    send(a, voRefMsg::kOnReplace, c);
    EXPECT_EQ(Chain(a), "AC");
    EXPECT_EQ(b->GetOverLay(), nullptr);
    send(a, voRefMsg::kOnDestroy, c);
    EXPECT_EQ(Chain(a), "A");

    // The count is taken just before the bad message, so that only its own line is measured.
    const size_t before = test::RefusalLines().size();
    send(a, voRefMsg::kOnCreate, a);
    EXPECT_EQ(Chain(a), "A");
    EXPECT_EQ(test::RefusalLines().size(), before + 1);
}

// An underlay reference is an active one: a layer whose record names itself
// would keep itself loaded for ever. The record is refused and asks for
// nothing.
TEST_F(LayerTest, AnUnderlayNamingTheLayerItselfIsRefused) {
    const voKey self = fMgr->AddKey("Self", voLayerIDX);
    Rec rec(fMgr);
    // The fields after the header are the underlay key, five state words, the transform, four
    // colours, the UVW source, opacity, LOD bias and specular power. Then come the texture, vertex
    // shader and pixel shader keys and the bump matrix.
    rec.Synched(self).Key(self).U32(1).U32(2).U32(3).U32(4).U32(5).Matrix();
    for (int i = 0; i < 4; ++i)
        rec.Color(1.f, 1.f, 1.f, 1.f);
    rec.U32(0).F32(1.f).F32(-1.f).F32(1.f).NoKey().NoKey().NoKey().Matrix();
    const size_t before = test::RefusalLines().size();
    voLayer* layer = LoadFrom<voLayer>(self, rec.Get());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetUnderLay(), nullptr);
    // Both counts being 0 shows that the reference was never asked for, rather than asked for and
    // dropped afterwards.
    EXPECT_EQ(self->GetActiveRefs(), 0);
    EXPECT_EQ(self->GetNumNotifyCreated(), 0);
    EXPECT_EQ(test::RefusalLines().size(), before + 1);
}

// Two layers whose records name each other as underlay would hold each
// other loaded for ever through their active references. The second record
// is refused before it asks for its reference, so only the first one's
// request stands and nothing is held in a ring.
TEST_F(LayerTest, TwoLayersNamingEachOtherAsUnderlayAreRefused) {
    // Both keys are made before either record is read, because each record has to name the other
    // one.
    const voKey first = fMgr->AddKey("First", voLayerIDX);
    const voKey second = fMgr->AddKey("Second", voLayerIDX);
    const auto record = [&](const voKey& self, const voKey& under) {
        Rec rec(fMgr);
        rec.Synched(self).Key(under).U32(1).U32(2).U32(3).U32(4).U32(5).Matrix();
        for (int i = 0; i < 4; ++i)
            rec.Color(1.f, 1.f, 1.f, 1.f);
        rec.U32(0).F32(1.f).F32(-1.f).F32(1.f).NoKey().NoKey().NoKey().Matrix();
        return rec.Get();
    };
    const size_t before = test::RefusalLines().size();
    // The first record is read while the second key has no object yet, so its request is accepted
    // and waits. Reading the second record is what would close the ring.
    voLayer* a = LoadFrom<voLayer>(first, record(first, second));
    ASSERT_NE(a, nullptr);
    voLayer* b = LoadFrom<voLayer>(second, record(second, first));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(test::RefusalLines().size(), before + 1);
    // Nothing refers to the first layer, while the second is held once by the first. One active
    // reference in a single direction lets both be unloaded.
    EXPECT_EQ(first->GetActiveRefs(), 0);
    EXPECT_EQ(first->GetNumNotifyCreated(), 0);
    EXPECT_EQ(second->GetActiveRefs(), 1);
    // Messages still in the queue are delivered before the links are checked, since the underlay
    // is attached by a reference message.
    fMgr->GetDispatch()->MsgQueueProcess();
    EXPECT_EQ(a->GetUnderLay(), b);
    EXPECT_EQ(b->GetUnderLay(), nullptr);
}

TEST_F(LayerTest, RecordRoundTripsEveryField) {
    voLayer* under = Named<voLayer>('U');
    voMipmap* tex = Make<voMipmap>("Tex");
    voLayer* src = Named<voLayer>('S');
    src->InitToDefault();
    src->Attach(under);
    crGMatState state;
    // The five words all differ, so two fields swapped in writing or reading would show up.
    state.fBlendFlags = 0x8;
    state.fClampFlags = 0x3;
    state.fShadeFlags = 0x8000;
    state.fZFlags = 0x18;
    state.fMiscFlags = 0x8080;
    src->SetState(state);
    crMatrix44 xfm;
    xfm.fMap[0][3] = 2.f;
    // The matrix was changed through fMap, which leaves the identity flag as it was. Clearing it
    // gives the full form expected below: a leading 1 and sixteen floats.
    xfm.NotIdentity();
    src->SetTransform(xfm);
    src->SetRuntimeColor(crColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
    src->SetSpecularPower(8.f);
    src->SetUVWSrc(voLayerInterface::kUVWReflect | 2);
    src->SetOpacity(0.5f);
    src->SetTexture(tex);
    const size_t refusals = test::RefusalLines().size();

    const voKey dstKey = fMgr->AddKey("Dst", voLayerIDX);
    // The expected bytes are built by hand and depend on the key only in the header. They serve
    // three times: against the record of the source, as input for the second layer, and against
    // what that layer writes in turn.
    auto body = [&](const voKey& key) {
        Rec rec(fMgr);
        rec.Synched(key).Key(under);
        rec.U32(0x8).U32(0x3).U32(0x8000).U32(0x18).U32(0x8080);
        rec.U8(1);
        for (int r = 0; r < 4; ++r) {
            // The matrix goes row by row, so the 2 in row 0, column 3 is the fourth float.
            for (int c = 0; c < 4; ++c)
                rec.F32(r == c ? 1.f : (r == 0 && c == 3 ? 2.f : 0.f));
        }
        // The first colour is the preshade default and the second the runtime colour set above.
        // The other two were not touched and keep their default, black with alpha 1.
        rec.Color(0.5f, 0.5f, 0.5f, 1.f).Color(0.1f, 0.2f, 0.3f, 0.4f);
        rec.Color(0.f, 0.f, 0.f, 1.f).Color(0.f, 0.f, 0.f, 1.f);
        // 0x30002 is the reflect flag combined with channel 2. The -1 is the LOD bias, which was
        // left at its default.
        rec.U32(0x30002).F32(0.5f).F32(-1.f).F32(8.f);
        rec.Key(tex).NoKey().NoKey().Matrix();
        return rec;
    };
    // Comparing as hex text makes a failure show the differing bytes.
    EXPECT_EQ(test::Hex(Record(src)), test::Hex(body(src->GetKey()).Get()));

    voLayer* dst = LoadFrom<voLayer>(dstKey, body(dstKey).Get());
    ASSERT_NE(dst, nullptr);
    EXPECT_EQ(dst->GetUnderLay(), under);
    EXPECT_EQ(dst->GetState(), state);
    EXPECT_EQ(dst->GetTexture(), tex);
    EXPECT_FLOAT_EQ(dst->GetTransform().fMap[0][3], 2.f);
    EXPECT_EQ(dst->GetRuntimeColor(), crColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(dst->GetUVWSrc(), 0x30002u);
    EXPECT_FLOAT_EQ(dst->GetOpacity(), 0.5f);
    EXPECT_FLOAT_EQ(dst->GetSpecularPower(), 8.f);
    EXPECT_EQ(test::Hex(Record(dst)), test::Hex(body(dstKey).Get()));
    EXPECT_EQ(test::RefusalLines().size(), refusals);
    src->Detach(under); // attached by hand: nothing would tell it when `under` goes
}

TEST_F(LayerTest, CutShortRecordsAreRefusedAtEveryField) {
    const voKey key = fMgr->AddKey("L", voLayerIDX);
    Rec full(fMgr);
    full.Synched(key).NoKey().U32(1).U32(2).U32(3).U32(4).U32(5).Matrix();
    for (int i = 0; i < 4; ++i)
        full.Color(1.f, 1.f, 1.f, 1.f);
    full.U32(0).F32(1.f).F32(-1.f).F32(1.f).NoKey().NoKey().NoKey().Matrix();
    const std::vector<uint8_t>& all = full.Get();
    // The cuts start where the header ends, so the shortest record has no layer field at all and
    // the longest lacks just its last byte.
    const size_t header = Rec(fMgr).Synched(key).Get().size();
    for (size_t cut = header; cut < all.size(); ++cut) {
        const size_t before = test::RefusalLines().size();
        // The key must be empty again before each round, so that the layer checked was built from
        // this cut and not from the one before.
        fMgr->UnloadAll();
        voLayer* layer =
            LoadFrom<voLayer>(key, std::vector<uint8_t>(all.begin(), all.begin() + cut));
        ASSERT_NE(layer, nullptr) << cut;
        // Exactly one line is expected: once a field is refused, the fields behind it must not be
        // reported as well.
        EXPECT_EQ(test::RefusalLines().size(), before + 1) << "cut at " << cut;
    }
}

TEST_F(LayerTest, TextureAndShaderReferencesFillTheirChannels) {
    voLayer* layer = Named<voLayer>('L');
    layer->InitToDefault();
    voMipmap* tex = Make<voMipmap>("Tex");
    crKeyedObject* other = Make<crKeyedObject>("Other");
    auto send = [&](int8_t type, uint8_t context, crKeyedObject* ref) {
        auto* msg = new voLayRefMsg(layer->GetKey(), context, 0, type);
        msg->SetContext(context);
        msg->SetRef(ref);
        EXPECT_TRUE(layer->MsgReceive(msg));
        msg->UnRef();
    };
    send(voLayRefMsg::kTexture, voRefMsg::kOnCreate, tex);
    EXPECT_EQ(layer->GetTexture(), tex);
    // A replacement of the wrong type empties the channel. Keeping the old texture would leave a
    // pointer to an object the reference no longer covers.
    send(voLayRefMsg::kTexture, voRefMsg::kOnReplace, other);
    EXPECT_EQ(layer->GetTexture(), nullptr) << "not a bitmap";
    // A request fills the channel just as a create does, which gives the remove on the next line
    // something to clear.
    send(voLayRefMsg::kTexture, voRefMsg::kOnRequest, tex);
    send(voLayRefMsg::kTexture, voRefMsg::kOnRemove, tex);
    EXPECT_EQ(layer->GetTexture(), nullptr);

    voShader* vs = Make<voShader>("VS");
    voShader* ps = Make<voShader>("PS");
    send(voLayRefMsg::kVertexShader, voRefMsg::kOnCreate, vs);
    send(voLayRefMsg::kPixelShader, voRefMsg::kOnRequest, ps);
    EXPECT_EQ(layer->GetVertexShader(), vs);
    EXPECT_EQ(layer->GetPixelShader(), ps);
    // Both are written as the layer's shader keys, before the bump matrix.
    const std::vector<uint8_t> bytes = Record(layer);
    // The two keys and the bump matrix end the record, so comparing the tail avoids spelling out
    // the fields before them.
    const std::vector<uint8_t> keys = Rec(fMgr).Key(vs).Key(ps).Matrix().Get();
    // The size is asserted because stepping back from the end by more than the vector holds would
    // be undefined.
    ASSERT_GE(bytes.size(), keys.size());
    EXPECT_EQ(
        test::Hex(std::vector<uint8_t>(bytes.end() - static_cast<long>(keys.size()), bytes.end())),
        test::Hex(keys));

    send(voLayRefMsg::kVertexShader, voRefMsg::kOnCreate, other);
    EXPECT_EQ(layer->GetVertexShader(), nullptr) << "not a shader";
    // The message names an object other than the shader in use, and the channel is cleared all the
    // same: the context decides here, not the object.
    send(voLayRefMsg::kPixelShader, voRefMsg::kOnDestroy, other);
    EXPECT_EQ(layer->GetPixelShader(), nullptr);
}

TEST_F(LayerTest, DefaultsAndEvaluationOfBareLayers) {
    voLayer* layer = Named<voLayer>('L');
    layer->InitToDefault();
    // 0x3fff is the low fourteen bits, one for each channel: a plain layer owns them all and reads
    // nothing from below.
    EXPECT_EQ(layer->GetOwnedChannels(), 0x3fffu);
    EXPECT_EQ(layer->GetPreshadeColor(), crColorRGBA(0.5f, 0.5f, 0.5f, 1.f));
    EXPECT_EQ(layer->GetRuntimeColor(), crColorRGBA(0.5f, 0.5f, 0.5f, 1.f));
    EXPECT_EQ(layer->GetSpecularColor(), crColorRGBA(0.f, 0.f, 0.f, 1.f));
    EXPECT_FLOAT_EQ(layer->GetSpecularPower(), 1.f);
    // The cast is needed because the getter returns a const matrix and IsIdentity is not a const
    // method.
    EXPECT_TRUE(const_cast<crMatrix44&>(layer->GetBumpEnvMatrix()).IsIdentity());
    // Eval returns the channels that changed as bits. A plain layer has nothing to animate, so the
    // result is 0.
    EXPECT_EQ(layer->Eval(1.0, 0, 0), 0u);

    // The transform's identity flag is as the setter is told.
    layer->SetTransform(crMatrix44::IdentityMatrix());
    // The flag stays clear although the matrix is the identity: the setter does not look at the
    // values, so the caller has to pass true.
    EXPECT_EQ(layer->GetTransform().fFlags & crMatrix44::kIsIdent, 0u);
    layer->SetTransform(crMatrix44::IdentityMatrix(), true);
    EXPECT_NE(layer->GetTransform().fFlags & crMatrix44::kIsIdent, 0u);

    auto* lone = Named<OpacityLayer>('O');
    // A layer with nothing below must end the evaluation itself instead of passing it on to a null
    // underlay.
    EXPECT_EQ(lone->Eval(1.0, 0, 0), 0u);
    EXPECT_TRUE(lone->OwnChannel(voLayerInterface::kOpacity));
    // Owning one of the channels asked for is not enough; all bits of the mask must be owned.
    EXPECT_FALSE(lone->OwnChannel(voLayerInterface::kOpacity | voLayerInterface::kState));
}

TEST_F(LayerTest, ClaimingChannelsPassesThemThroughEveryLayerAbove) {
    auto* a = Named<OpacityLayer>('A');
    auto* b = Named<OpacityLayer>('B');
    auto* c = Named<OpacityLayer>('C');
    a->Attach(b);
    a->Attach(c);
    // Opacity is 0x1 and the transform 0x8, so both layers above get 0x9. The claiming layer
    // itself stays at 0.
    c->ClaimChannels(voLayerInterface::kOpacity | voLayerInterface::kTransform);
    EXPECT_EQ(a->GetPassThruChannels(), 0x9u);
    EXPECT_EQ(b->GetPassThruChannels(), 0x9u);
    EXPECT_EQ(c->GetPassThruChannels(), 0u);
    // B held 0x9 from the claim below it; after its own claim only the claimed bit, 0x1, is left
    // in its mask.
    b->ClaimChannels(voLayerInterface::kOpacity);
    EXPECT_EQ(b->GetPassThruChannels(), 0x1u);
}

} // namespace

namespace {

TEST_F(LayerTest, LayersWaitingForTheirUnderlayShareTheDefaultLayer) {
    // Two records name underlays that are not loaded yet.
    const voKey missing = fMgr->AddKey("Missing", voLayerIDX);
    // With loading on request switched off, asking for the underlay leaves its key empty, which
    // keeps both layers waiting until the test loads it.
    fMgr->fLoadOnRequest = false;
    std::vector<voLayer*> waiting;
    for (const char* name : {"W1", "W2"}) {
        const voKey key = fMgr->AddKey(name, voLayerIDX);
        Rec rec(fMgr);
        rec.Synched(key).Key(missing).U32(0).U32(0).U32(0).U32(0).U32(0).Matrix();
        for (int i = 0; i < 4; ++i)
            rec.Color(1.f, 1.f, 1.f, 1.f);
        rec.U32(0).F32(1.f).F32(-1.f).F32(1.f).NoKey().NoKey().NoKey().Matrix();
        waiting.push_back(LoadFrom<voLayer>(key, rec.Get()));
        ASSERT_NE(waiting.back(), nullptr);
    }
    // Both layers point down at the same default layer, which keeps no link back, since a single
    // overlay pointer could not name them both. Chain checks the links in both directions and so
    // cannot be used here.
    for (voLayer* w : waiting)
        EXPECT_EQ(w->GetUnderLay(), voLayer::DefaultLayer());
    EXPECT_EQ(voLayer::DefaultLayer()->GetOverLay(), nullptr);

    // The real underlay replaces the stand-by when it loads.
    auto* real = new voLayer; // its key takes it over
    // Loading the object tells both waiting layers, and each swaps the stand-by for the real
    // underlay.
    fMgr->Load(missing, real);
    EXPECT_EQ(waiting[0]->GetUnderLay(), real);
    EXPECT_EQ(waiting[1]->GetUnderLay(), real);
    // A layer has one overlay pointer, so with two layers over it the one attached last, W2, is
    // named.
    EXPECT_EQ(real->GetOverLay(), waiting[1]);

    // Attaching under a layer that waits replaces the stand-by rather than
    // going under the shared default layer.
    auto* w3 = Make<OpacityLayer>("W3");
    // The waiting state is set up by hand here, without a record.
    w3->Attach(voLayer::DefaultLayer());
    auto* other = MakeLayer("Other");
    w3->Attach(other);
    EXPECT_EQ(w3->GetUnderLay(), other);
    // Anything attached below the default layer would be seen by every layer waiting over it, so
    // it must stay the bottom.
    EXPECT_EQ(voLayer::DefaultLayer()->GetUnderLay(), nullptr);
}

} // namespace

namespace {

// Damaged records after a sound header: whatever the bytes, reading ends
// with a layer or material in a usable state, never a crash or an
// allocation sized by the damage.
TEST_F(LayerTest, DamagedRecordsReadWithoutHarm) {
    // The seed is fixed and the generator's sequence is set by the standard, so the round number
    // in a failure leads back to the same bytes.
    std::mt19937 rng(20240611);
    const voKey layerKey = fMgr->AddKey("L", voLayerIDX);
    const voKey matKey = fMgr->AddKey("M", crGMaterialIDX);
    for (int round = 0; round < 200; ++round) {
        // The tail has 0 to 119 bytes, so an empty one and ones too short for a whole record occur
        // as well.
        std::vector<uint8_t> tail(rng() % 120);
        for (uint8_t& b : tail)
            b = static_cast<uint8_t>(rng());
        fMgr->UnloadAll();
        Rec layerRec(fMgr);
        // The header stays sound, so the damage begins with the layer's own fields.
        layerRec.Synched(layerKey).Raw(tail);
        voLayer* layer = LoadFrom<voLayer>(layerKey, layerRec.Get());
        ASSERT_NE(layer, nullptr) << round;
        // Evaluating and reading the state follow the pointers the reader left behind, which shows
        // more than that an object came back.
        layer->Eval(1.0, 0, 0);
        (void)layer->GetState();

        Rec matRec(fMgr);
        // The same bytes are read as a material, where the damage can also fall on the layer
        // counts.
        matRec.Synched(matKey).Raw(tail);
        crGMaterial* mat = LoadFrom<crGMaterial>(matKey, matRec.Get());
        ASSERT_NE(mat, nullptr) << round;
        // A count taken from damaged bytes can be huge. Bounding the layers by the size of the
        // tail shows that no more entries were made than there were bytes to read; with an empty
        // tail there can be none.
        EXPECT_LE(mat->GetNumLayers() + mat->GetNumPiggyBacks(), tail.size()) << round;
        mat->Eval(1.0, 0);
    }
}

} // namespace
