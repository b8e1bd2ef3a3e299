// The drawable's record: drawables written into pages by the page writer
// and read back by the resource manager, and damaged records, each refused
// with its line in "resources.log".
#include "DrawableTestSupport.h"

#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "support/PageResMgr.h"
#include "support/RecordBytes.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "voDrawable/voDrawableSpans.h"
#include "voResMgr/voRegistryNode.h"
#include "voResMgr/voResManager.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace drawtest {
namespace {

const voLocation kPageLoc(0x140);

// A real resource manager over a temporary data folder: drawables are
// written into a page with the page writer, the page is dropped and read
// again.
class DrawablePageTest : public test::PageResMgrFixture {
protected:
    // Builds a drawable in a page, writes the page, drops the page's objects
    // and reads the drawable back from the file. The summary of the drawable
    // as it was written goes to `written`.
    voDrawableSpans* RoundTrip(const std::function<void(voDrawableSpans&)>& build,
                               std::string* written = nullptr) {
        const std::string name = ST::format("Page{}", ++fPages).c_str();
        const voLocation loc(kPageLoc.GetSequenceNumber() + fPages);
        fLoc = loc;
        fExtraKeys.clear();
        fMgr->CreatePage(loc, "DrawAge", name.c_str());
        auto* d = new voDrawableSpans;
        const voKey key = fMgr->NewKey("Drawable", d, loc); // takes d's reference
        build(*d);
        if (written) {
            d->IRemoveGarbage(); // what writing does first
            *written = Summary(*d);
        }
        std::vector<voKey> keys{key};
        keys.insert(keys.end(), fExtraKeys.begin(), fExtraKeys.end());
        const std::string path = WritePageFile(keys, loc, "DrawAge", name);
        fMgr->Unload(key);
        EXPECT_EQ(key->ObjectIsLoaded(), nullptr);
        for (const voKey& extra : fExtraKeys)
            fMgr->Unload(extra);
        fExtraKeys.clear();

        fMgr->AddSinglePage(path.c_str());
        const voKey found = fMgr->FindKey(voUoid(loc, voDrawableSpans::Index(), "Drawable"));
        if (!found)
            return nullptr;
        fKeys.push_back(found);
        return voDrawableSpans::ConvertNoRef(found->VerifyLoaded());
    }

    static std::vector<uint8_t> Bytes(voDrawableSpans& d) {
        crRAMStream s;
        d.Write(&s, crgResMgr::ResMgr());
        return test::StreamBytes(s);
    }

    // The fields of a drawable that its record carries, as text.
    static std::string Summary(voDrawableSpans& d) {
        std::string out =
            ST::format("props {#x} crit {#x} level {#x} mats {} mtx {}\n", d.GetNativeProps(),
                       d.GetCriteria(), d.GetRenderLevel().Level(), d.GetMaterials().size(),
                       d.GetNumMatrices())
                .c_str();
        for (uint32_t i = 0; i < d.GetNumSpans(); ++i) {
            const auto* ic = static_cast<const voIcicle*>(d.GetSpan(i));
            out +=
                ST::format("span {} ref {#x} type {} props {#x} mat {} tag {} g {} vb {} cell {} "
                           "off {} v {}+{} ib {} i {}+{} tris {} box {} {}\n",
                           i, d.GetSpanSourceIndices()[i], ic->fTypeMask, ic->fProps,
                           int(ic->fMaterialIdx), ic->fMinDist, ic->fGroupIdx, ic->fVBufferIdx,
                           ic->fCellIdx, ic->fCellOffset, ic->fVStartIdx, ic->fVLength,
                           ic->fIBufferIdx, ic->fIStartIdx, ic->fILength, ic->fSortData.size(),
                           ic->fWorldBounds.GetMins().fX, ic->fWorldBounds.GetMaxs().fX)
                    .c_str();
        }
        for (uint32_t e = 0; e < d.GetNumDISpanIndices(); ++e) {
            out += ST::format("entry {} flags {}:", e, d.GetDISpans(e).fFlags).c_str();
            for (uint32_t idx : d.GetDISpans(e).fIndices)
                out += ST::format(" {}", idx).c_str();
            out += "\n";
        }
        for (size_t g = 0; g < d.GetNumBufferGroups(); ++g) {
            const voGBufferGroup* group = d.GetBufferGroup(g);
            out += ST::format("group {} verts {} indices {}\n", g,
                              group->GetNumVertexBuffers() ? group->GetVertBufferCount(0) : 0,
                              group->GetNumIndexBuffers() ? group->GetIndexBufferCount(0) : 0)
                       .c_str();
        }
        out += ST::format("sources {}\n", d.GetNumSourceSpans()).c_str();
        return out;
    }

    int fPages = 0;
    // While a drawable is built: its page, and the other objects to write
    // into it.
    voLocation fLoc;
    std::vector<voKey> fExtraKeys;
};

TEST_F(DrawablePageTest, DrawablesRoundTripThroughPages) {
    struct Case {
        const char* fName;
        std::function<void(voDrawableSpans&)> fBuild;
        std::function<void(voDrawableSpans&)> fCheck;
    };
    const Case cases[] = {
        {"added and optimised",
         [](voDrawableSpans& d) {
             std::vector<voGeometrySpan*> spans{MakeGeo(3, 4, 30.f), MakeGeo(1, 5, 10.f),
                                                MakeGeo(2, 6, 20.f)};
             d.AddDISpans(spans);
             d.Optimize();
         },
         [](voDrawableSpans& d) {
             EXPECT_EQ(Tags(d), (std::vector<float>{3, 1, 2}));
             EXPECT_EQ(d.GetNumSourceSpans(), 0u);
             EXPECT_EQ(d.GetDISpans(0).fIndices, (std::vector<uint32_t>{0, 1, 2}));
         }},
        {"no spans",
         [](voDrawableSpans& d) {
             d.SetCriteria(voDrawable::kCritStatic);
             d.SetRenderLevel(voRenderLevel(voRenderLevel::kBlendRendMajorLevel, 7));
         },
         [](voDrawableSpans& d) {
             EXPECT_EQ(d.GetNumSpans(), 0u);
             EXPECT_EQ(d.GetCriteria(), uint32_t(voDrawable::kCritStatic));
             EXPECT_EQ(d.GetRenderLevel().Level(), 0x40000007u);
             EXPECT_EQ(d.GetLocalBounds().GetType(), kBoundsEmpty);
             EXPECT_EQ(d.GetWorldBounds().GetType(), kBoundsEmpty);
             EXPECT_EQ(d.GetMaxWorldBounds().GetType(), kBoundsEmpty);
         }},
        {"sortable faces",
         [](voDrawableSpans& d) {
             d.SetNativeProperty(voDrawable::kPropSortFaces, true);
             Append(d, {1, 2});
             Append(d, {3});
         },
         [](voDrawableSpans& d) {
             ASSERT_EQ(d.GetNumSpans(), 3u);
             for (uint32_t i = 0; i < 3; ++i) {
                 const auto* ic = static_cast<const voIcicle*>(d.GetSpan(i));
                 EXPECT_TRUE(ic->fProps & voSpan::kPropFacesSortable);
                 EXPECT_EQ(ic->fSortData.size(), 2u);
             }
             EXPECT_TRUE(d.GetBufferGroup(0)->AreIdxVolatile());
             EXPECT_EQ(EntryTags(d, 0), (std::vector<float>{1, 2}));
             EXPECT_EQ(EntryTags(d, 1), (std::vector<float>{3}));
         }},
        {"character",
         [](voDrawableSpans& d) {
             d.SetNativeProperty(voDrawable::kPropCharacter, true);
             Append(d, {1});
         },
         [](voDrawableSpans& d) {
             EXPECT_TRUE(d.GetVisSet().IsBitSet(1));
             EXPECT_TRUE(d.GetSpan(0)->GetVisBit(1));
             EXPECT_TRUE(d.GetSpan(0)->GetVisBit(0));
         }},
        {"render registration and blending",
         [](voDrawableSpans& d) {
             std::vector<voGeometrySpan*> spans{MakeGeo(1), MakeGeo(2, 4, 0, 0, 2),
                                                MakeGeo(3, 4, 0, 0, 4)};
             d.AppendDIMatrixSpans(6);
             d.AppendDISpans(spans);
             const size_t m = d.NewDIMatrixIndex();
             d.GetDISpans(static_cast<uint32_t>(m)).fIndices = {2, 3};
         },
         [](voDrawableSpans& d) {
             EXPECT_TRUE(d.IsRegisteredForRender());
             EXPECT_FALSE(d.GetBlendingSpanVector().IsBitSet(1));
             EXPECT_TRUE(d.GetBlendingSpanVector().IsBitSet(2));
             EXPECT_EQ(d.GetNumMatrices(), 6u);
             EXPECT_TRUE(d.GetDISpans(1).IsMatrixOnly());
             EXPECT_EQ(d.GetDISpans(1).fIndices, (std::vector<uint32_t>{2, 3}));
         }},
        {"source spans and removed spans",
         [](voDrawableSpans& d) {
             Append(d, {1, 2}, voDrawable::kAllIndices, false, 0, true);
             const uint32_t gone = Append(d, {3}, voDrawable::kAllIndices, false, 0, true);
             Append(d, {4}, voDrawable::kAllIndices, false, 0, true);
             d.RemoveDISpans(gone);
         },
         [](voDrawableSpans& d) {
             EXPECT_EQ(Tags(d), (std::vector<float>{1, 2, 4}));
             ASSERT_EQ(d.GetNumSourceSpans(), 3u);
             EXPECT_EQ(d.GetSourceSpan(2)->fMinDist, 4.f);
             EXPECT_EQ(d.GetSourceSpan(2)->fSpanRefIndex, 2u);
             EXPECT_FALSE(d.NeedsCleanup());
             EXPECT_EQ(d.GetBufferGroup(0)->GetVertBufferCount(0), 12u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        std::string written;
        voDrawableSpans* d = RoundTrip(c.fBuild, &written);
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(d->IsReadyToRender());
        c.fCheck(*d);
        EXPECT_EQ(Summary(*d), written);
        // The writer is the reader's mirror: what was read writes the same
        // bytes again, and those read back are the same drawable.
        // The copy is read without the key part (an absent key), so that it
        // does not take the page object's key.
        crRAMStream keyPart;
        fMgr->WriteKey(&keyPart, d->GetKey());
        std::vector<uint8_t> bytes = Bytes(*d);
        bytes.erase(bytes.begin(), bytes.begin() + keyPart.GetEOF());
        bytes.insert(bytes.begin(), 0);
        crRef<voDrawableSpans> copy(new voDrawableSpans, crStealRef);
        crRAMStream s;
        test::Fill(s, bytes);
        copy->Read(&s, fMgr);
        EXPECT_EQ(Summary(*copy), written);
        EXPECT_EQ(test::Hex(Bytes(*copy)), test::Hex(bytes));
    }
}

TEST_F(DrawablePageTest, MaterialsFillTheirSlotsWhenTheirReferencesArrive) {
    crGMaterial* mat = nullptr;
    voDrawableSpans* d = RoundTrip([&](voDrawableSpans& d) {
        mat = new crGMaterial;
        fExtraKeys.push_back(fMgr->NewKey("Shiny", mat, fLoc));
        voLayerInterface* layer = mat->MakeBaseLayer();
        ASSERT_NE(layer, nullptr);
        voLayer::ConvertNoRef(layer)->SetShadeFlags(crGMatState::kShadeSpecular);
        fExtraKeys.push_back(layer->GetKey());
        std::vector<voGeometrySpan*> spans{MakeGeo(1), MakeGeo(2)};
        spans[0]->fMaterial = mat;
        d.AppendDISpans(spans, voDrawable::kAllIndices, false);
        EXPECT_TRUE(d.GetSpan(0)->fProps & voSpan::kPropMatHasSpecular);
        // Written without the bit: it comes back from the material.
        d.GetSpan(0)->fProps &= ~uint32_t(voSpan::kPropMatHasSpecular);
    });
    ASSERT_NE(d, nullptr);
    const voKey matKey = fMgr->FindKey(voUoid(fLoc, crGMaterial::Index(), "Shiny"));
    ASSERT_TRUE(matKey);
    fKeys.push_back(matKey);
    ASSERT_NE(matKey->ObjectIsLoaded(), nullptr) << "the drawable's reference loads it";
    ASSERT_EQ(d->GetMaterials().size(), 1u);
    EXPECT_EQ(d->GetMaterials()[0], crGMaterial::ConvertNoRef(matKey->ObjectIsLoaded()));
    EXPECT_EQ(d->GetSubMaterial(0), d->GetMaterials()[0]);
    EXPECT_EQ(d->GetSubMaterial(1), nullptr);
    EXPECT_TRUE(d->GetSpan(0)->fProps & voSpan::kPropMatHasSpecular);
    EXPECT_FALSE(d->GetSpan(1)->fProps & voSpan::kPropMatHasSpecular);
    // The material arrived after the drawable was read: its source span
    // still names none.
    ASSERT_EQ(d->GetNumSourceSpans(), 2u);
    EXPECT_EQ(d->GetSourceSpan(0)->fMaterial, nullptr);
}

// Damaged records are read by a drawable without a key, through the test
// manager: the record's own key part is then an absent key.
class DrawableRecordTest : public test::TestResMgrFixture {
protected:
    std::vector<uint8_t> Record(const std::function<void(voDrawableSpans&)>& build) {
        crRef<voDrawableSpans> d(new voDrawableSpans, crStealRef);
        build(*d);
        crRAMStream s;
        d->Write(&s, fMgr);
        return test::StreamBytes(s);
    }
    // Reads bytes into a fresh drawable; true when it was refused (a line
    // in the log, or with checkLog false, an empty drawable).
    bool Refused(const std::vector<uint8_t>& bytes, crRef<voDrawableSpans>* out = nullptr,
                 bool checkLog = true) {
        const size_t before = checkLog ? test::RefusalLines().size() : 0;
        crRef<voDrawableSpans> d(new voDrawableSpans, crStealRef);
        crRAMStream s;
        test::Fill(s, bytes);
        d->Read(&s, fMgr);
        const bool refused =
            checkLog ? test::RefusalLines().size() > before : d->GetNumDISpanIndices() == 0;
        if (refused) {
            EXPECT_EQ(d->GetNumSpans(), 0u) << "a refused record leaves no spans";
            EXPECT_EQ(d->GetNumDISpanIndices(), 0u);
            EXPECT_EQ(d->GetNumBufferGroups(), 0u);
        }
        // Whatever was read is consistent.
        for (uint32_t e = 0; e < d->GetNumDISpanIndices(); ++e) {
            const voDISpanIndex& entry = d->GetDISpans(e);
            for (uint32_t idx : entry.fIndices)
                EXPECT_LT(idx, entry.IsMatrixOnly() ? d->GetNumMatrices() : d->GetNumSpans());
        }
        if (out)
            *out = d;
        return refused;
    }
    static void Build(voDrawableSpans& d) {
        d.SetNativeProperty(voDrawable::kPropSortFaces, true);
        Append(d, {1, 2}, voDrawable::kAllIndices, false, 0, true);
        Append(d, {3}, voDrawable::kAllIndices, false, 0, true);
        d.AppendDIMatrixSpans(2);
        const size_t m = d.NewDIMatrixIndex();
        d.GetDISpans(static_cast<uint32_t>(m)).fIndices = {1};
    }
    // Where the span references start: key part, three words, the material
    // count and keys, the icicles, the particle count, the span count.
    static size_t SpanRefOffset(voDrawableSpans& d) {
        crRAMStream s;
        for (const voIcicle& ic : d.GetIcicles())
            ic.Write(&s);
        return 1 + 12 + 4 + d.GetMaterials().size() + 4 + s.GetEOF() + 4 + 4;
    }
};

TEST_F(DrawableRecordTest, UndamagedRecordReadsWhole) {
    const std::vector<uint8_t> bytes = Record(Build);
    crRef<voDrawableSpans> d;
    EXPECT_FALSE(Refused(bytes, &d));
    EXPECT_EQ(d->GetNumSpans(), 3u);
    EXPECT_EQ(d->GetNumSourceSpans(), 3u);
}

TEST_F(DrawableRecordTest, BadReferencesAndIndicesAreRefused) {
    struct Case {
        const char* fName;
        std::function<void(voDrawableSpans&)> fDamage; // before writing
        uint32_t fSpanRef;                             // written over span 1's reference, or 0
    };
    const Case cases[] = {
        {"span reference of type 01", nullptr, 0x40000001},
        {"span reference of type 10", nullptr, 0x80000001},
        {"particle span reference", nullptr, 0xC0000000},
        {"span reference past the icicles", nullptr, 3},
        {"display-interface index past the spans",
         [](voDrawableSpans& d) { d.GetDISpans(0).fIndices.push_back(3); }, 0},
        {"palette index past the palette",
         [](voDrawableSpans& d) { d.GetDISpans(2).fIndices.push_back(2); }, 0},
        {"material index past the table",
         [](voDrawableSpans& d) { d.GetSpan(0)->fMaterialIdx = 0; }, 0},
        {"buffer group past the groups",
         [](voDrawableSpans& d) { static_cast<voIcicle*>(d.GetSpan(2))->fGroupIdx = 1; }, 0},
        {"index range past the index buffer",
         [](voDrawableSpans& d) { static_cast<voIcicle*>(d.GetSpan(2))->fILength = 99; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        size_t refAt = 0;
        std::vector<uint8_t> bytes = Record([&](voDrawableSpans& d) {
            Build(d);
            if (c.fDamage)
                c.fDamage(d);
            refAt = SpanRefOffset(d) + 4;
        });
        if (c.fSpanRef) {
            ASSERT_LT(refAt + 4, bytes.size());
            for (int b = 0; b < 4; ++b)
                bytes[refAt + b] = static_cast<uint8_t>(c.fSpanRef >> (8 * b));
        }
        EXPECT_TRUE(Refused(bytes));
    }
}

// A key in the record that names the drawable being read would hold it
// loaded for ever: as a material, a fog environment or the scene node it is
// refused, whole, with its line.
TEST_F(DrawableRecordTest, KeysNamingTheDrawableItselfAreRefused) {
    voKey selfKey;
    // Held besides its key, as a manager holds an object while it reads it.
    crRef<voDrawableSpans> self(fMgr->AddLoaded<voDrawableSpans>("self", &selfKey));
    crRAMStream keyStream;
    fMgr->WriteKey(&keyStream, selfKey);
    const std::vector<uint8_t> keyBytes = test::StreamBytes(keyStream);

    // The record as the drawable's own: its key part names it. It has no
    // materials; its spans' fog environments are absent keys of one byte
    // each, and so is the scene node, the last byte.
    size_t fogAt = 0;
    std::vector<uint8_t> plain = Record([&](voDrawableSpans& d) {
        Build(d);
        fogAt = SpanRefOffset(d) + 4 * d.GetNumSpans();
    });
    ASSERT_EQ(plain[0], 0u);
    plain.erase(plain.begin());
    plain.insert(plain.begin(), keyBytes.begin(), keyBytes.end());
    const size_t shift = keyBytes.size() - 1;
    fogAt += shift;
    const size_t materialsAt = keyBytes.size() + 12; // the material count
    ASSERT_EQ(plain[materialsAt], 0u);
    ASSERT_EQ(plain[fogAt], 0u);
    ASSERT_EQ(plain.back(), 0u);
    // The record with the drawable's key put in at `at`, in place of
    // `replaced` bytes there.
    auto withSelf = [&](size_t at, size_t replaced) {
        std::vector<uint8_t> bytes(plain.begin(), plain.begin() + ptrdiff_t(at));
        bytes.insert(bytes.end(), keyBytes.begin(), keyBytes.end());
        bytes.insert(bytes.end(), plain.begin() + ptrdiff_t(at + replaced), plain.end());
        return bytes;
    };
    std::vector<uint8_t> oneMaterial = withSelf(materialsAt + 4, 0);
    oneMaterial[materialsAt] = 1;

    struct Case {
        const char* fName;
        std::vector<uint8_t> fBytes;
        const char* fLine;
    };
    const Case cases[] = {
        {"material", oneMaterial, "names the drawable itself"},
        {"fog environment", withSelf(fogAt, 1), "names the drawable itself"},
        {"scene node", withSelf(plain.size() - 1, 1), "the scene node is the drawable itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        const std::vector<uint8_t>& bytes = c.fBytes;
        const size_t before = test::RefusalLines().size();
        crRAMStream s;
        test::Fill(s, bytes);
        self->Read(&s, fMgr);
        const std::vector<std::string> lines = test::RefusalLines();
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_NE(lines.back().find(c.fLine), std::string::npos) << lines.back();
        EXPECT_EQ(self->GetNumSpans(), 0u);
        EXPECT_EQ(self->GetNumDISpanIndices(), 0u);
        EXPECT_FALSE(self->GetSceneNode());
    }

    // The same record with every key absent reads whole into it.
    crRAMStream s;
    test::Fill(s, plain);
    self->Read(&s, fMgr);
    EXPECT_EQ(self->GetNumSpans(), 3u);
}

// A drawable that sorts its faces gives each icicle read without sort data a
// triangle per three of its indices. Each range is checked against its index
// buffer, but many icicles claiming the same long range would make the
// product of their count and the buffer's length.
TEST_F(DrawableRecordTest, IciclesSharingOneIndexRangeCannotMultiplySortData) {
    constexpr uint32_t kIcicles = 300;
    auto build = [&](voDrawableSpans& d, bool share) {
        std::vector<voGeometrySpan*> spans{MakeGeo(0.f, 3000)};
        for (uint32_t i = 1; i < kIcicles; ++i)
            spans.push_back(MakeGeo(float(i)));
        d.AppendDISpans(spans);
        // Sorting switched on afterwards: no icicle carries sort data, each
        // is made sortable when read.
        d.SetNativeProperty(voDrawable::kPropSortFaces, true);
        if (!share)
            return;
        const voIcicle first = *static_cast<voIcicle*>(d.GetSpan(0));
        for (uint32_t i = 1; i < kIcicles; ++i) {
            auto* ic = static_cast<voIcicle*>(d.GetSpan(i));
            ic->fGroupIdx = first.fGroupIdx;
            ic->fVBufferIdx = first.fVBufferIdx;
            ic->fCellIdx = first.fCellIdx;
            ic->fCellOffset = first.fCellOffset;
            ic->fVStartIdx = first.fVStartIdx;
            ic->fVLength = first.fVLength;
            ic->fIBufferIdx = first.fIBufferIdx;
            ic->fIStartIdx = first.fIStartIdx;
            ic->fILength = first.fILength;
        }
    };

    // Apart, as a writer leaves them: read, every icicle sortable.
    crRef<voDrawableSpans> d;
    ASSERT_FALSE(Refused(Record([&](voDrawableSpans& x) { build(x, false); }), &d));
    size_t triangles = 0;
    for (uint32_t i = 0; i < d->GetNumSpans(); ++i) {
        const auto* ic = static_cast<const voIcicle*>(d->GetSpan(i));
        EXPECT_TRUE(ic->fProps & voSpan::kPropFacesSortable);
        triangles += ic->fSortData.size();
    }
    EXPECT_EQ(triangles, 2998u + 2u * (kIcicles - 1));

    // All on the long range: refused.
    EXPECT_TRUE(Refused(Record([&](voDrawableSpans& x) { build(x, true); })));
}

TEST_F(DrawableRecordTest, EveryTruncationIsRefused) {
    const std::vector<uint8_t> bytes = Record(Build);
    const size_t linesBefore = test::RefusalLines().size();
    for (size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(::testing::Message() << length << " of " << bytes.size() << " bytes");
        EXPECT_TRUE(Refused({bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(length)},
                            nullptr, false));
        if (HasFailure())
            return;
    }
    // At least one line for each (a refused part adds its own).
    EXPECT_GE(test::RefusalLines().size(), linesBefore + bytes.size());
}

TEST_F(DrawableRecordTest, SeededByteFlipsNeverBreakTheDrawable) {
    const std::vector<uint8_t> bytes = Record(Build);
    std::mt19937 random(0xD7A3);
    std::uniform_int_distribution<size_t> where(0, bytes.size() - 1);
    std::uniform_int_distribution<int> mask(1, 255);
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> damaged = bytes;
        const size_t at = where(random);
        damaged[at] = static_cast<uint8_t>(damaged[at] ^ mask(random));
        SCOPED_TRACE(::testing::Message() << "round " << round << " at " << at);
        crRef<voDrawableSpans> d;
        Refused(damaged, &d, false);
        // What was accepted can be edited and written without harm.
        if (d->GetNumDISpanIndices() > 0)
            d->RemoveDISpans(0);
        d->IRemoveGarbage();
        d->GetSpaceTree();
        crRAMStream s;
        d->Write(&s, fMgr);
        if (HasFailure())
            return;
    }
}

} // namespace
} // namespace drawtest
