// Detail-level mipmaps, cube maps and the movie writer: the image classes
// that are built on other images or keys.
#include "ImageTestSupport.h"

#include "voGImage/voAVIWriter.h"
#include "voGImage/voCubicEnvironmap.h"
#include "voGImage/voLODMipmap.h"

#include <gtest/gtest.h>

using namespace imgtest;

namespace {

// Each pixel names its own place: tag in the top byte, then level, x and y. With tag 1, pixel (3,
// 4) of level 2 is 0x01020304. The level count of 0 asks for the whole chain, so size 64 gives 7
// levels. Sizes up to 256 keep x and y in their bytes.
Image Tagged(uint32_t size, uint32_t tag) {
    return MakeImage(size, size, 0, [tag](uint8_t level, uint32_t x, uint32_t y) {
        return tag << 24 | uint32_t(level) << 16 | x << 8 | y;
    });
}

// A keyed object made by the test: the key takes over one reference and the
// handle keeps its own.
template <class T>
crRef<T> Keyed(test::TestResMgr* mgr, const char* name, T* object) {
    // The handle takes over the reference that came with the object, so a second one is added
    // before MakeKey hands one to the key. Without it the key and the handle would both release
    // the same reference.
    crRef<T> handle(object, crStealRef);
    object->Ref();
    mgr->MakeKey(name, object);
    return handle;
}

// Delivers the message by which a view learns of its base, without going through a key load. The
// context says whether the base was created, replaced or destroyed, and the view must report the
// message as handled.
void SendBase(voLODMipmap* lod, crKeyedObject* base, uint8_t context) {
    crRef<voGenRefMsg> msg(new voGenRefMsg(lod->GetKey(), context, -1, voLODMipmap::kRefBase),
                           crStealRef);
    msg->SetRef(base);
    EXPECT_TRUE(lod->MsgReceive(msg.Get()));
}

} // namespace

// Gives each test its own resource manager plus helpers to write a view's record and read it back.
class voLODMipmapTest : public testing::Test {
protected:
    // A record naming the view's key and the base's key.
    void WriteRecord(crRAMStream& stream, const voKey& view, const voKey& base) {
        // The order matters: Read takes the view's own key first and the base's key second.
        mgr->WriteKey(&stream, view);
        mgr->WriteKey(&stream, base);
        stream.Rewind();
    }

    // A view read from that record (its key holds one reference).
    crRef<voLODMipmap> ReadView(crRAMStream& stream) {
        crRef<voLODMipmap> lod(new voLODMipmap, crStealRef);
        // Read attaches the object to the key named in the record, and that key holds a reference
        // of its own, so one is added for it beforehand.
        lod->Ref();
        lod->Read(&stream, mgr.Get());
        return lod;
    }

    // gtest builds a new fixture for each test, so keys never carry over. Handles local to a test
    // body are released before this member goes away.
    test::TestResMgrScope mgr;
};

TEST_F(voLODMipmapTest, ShowsTheBaseLevelOnceTheBaseIsThere) {
    // Release gives up the image's reference to Keyed, which passes it on to its own handle.
    crRef<voMipmap> base = Keyed(mgr.Get(), "Base", Tagged(8, 1).Release());
    const voKey viewKey = mgr->MakeKey("View");

    crRAMStream record;
    WriteRecord(record, viewKey, base->GetKey());
    crRef<voLODMipmap> lod = ReadView(record);
    EXPECT_TRUE(record.AtEnd());
    EXPECT_EQ(lod->GetKey(), viewKey);

    // The base was loaded, so the view was set up at once.
    ASSERT_EQ(lod->GetBase(), base.Get());
    // The same pointer, not equal pixels: the view shows the base's buffer and has no copy.
    EXPECT_EQ(lod->GetImage(), base->GetImage());
    EXPECT_EQ(lod->GetWidth(), 8u);
    // The 8x8 base has four levels (8, 4, 2, 1), yet the view reports one, and its total size is
    // that of level 0: 8 * 8 * 4 = 256 bytes.
    EXPECT_EQ(lod->GetNumLevels(), 1);
    EXPECT_EQ(lod->GetTotalSize(), base->GetLevelSize(0));
    EXPECT_EQ(lod->GetPixelSize(), 32);
    EXPECT_EQ(lod->GetFlags(), base->GetFlags());

    // Writing gives the same record back.
    crRAMStream out;
    lod->Write(&out, mgr.Get());
    EXPECT_EQ(test::StreamBytes(out), test::StreamBytes(record));

    // Level walk through the view goes to the base.
    lod->SetCurrLevel(1);
    // Level 1 of the 8x8 base is 4 pixels wide. The walk is not held to the single level that the
    // view reports.
    EXPECT_EQ(base->GetCurrLevel(), 1);
    EXPECT_EQ(lod->GetCurrWidth(), 4u);
    EXPECT_EQ(lod->GetCurrLevelPtr(), base->GetLevelPtr(1));
}

TEST_F(voLODMipmapTest, IsEmptyUntilTheBaseLoads) {
    // The key exists but has no object yet, so reading the view leaves it waiting.
    const voKey baseKey = mgr->MakeKey("Later");
    crRAMStream record;
    WriteRecord(record, mgr->MakeKey("View"), baseKey);
    crRef<voLODMipmap> lod = ReadView(record);
    EXPECT_EQ(lod->GetImage(), nullptr);
    EXPECT_EQ(lod->GetTotalSize(), 0u);
    EXPECT_EQ(lod->GetBase(), nullptr);

    // Saved meanwhile, the record keeps the base's key.
    crRAMStream out;
    lod->Write(&out, mgr.Get());
    EXPECT_EQ(test::StreamBytes(out), test::StreamBytes(record));

    Image base = Tagged(16, 2);
    base->Ref(); // for the key
    // Giving the key its object is enough to set up the waiting view; the test sends it no message
    // itself.
    mgr->Load(baseKey, base.Get());
    ASSERT_EQ(lod->GetBase(), base.Get());
    EXPECT_EQ(lod->GetImage(), base->GetImage());
    EXPECT_EQ(lod->GetTotalSize(), 16u * 16u * 4u);
}

TEST_F(voLODMipmapTest, FollowsAReplacedBaseAndMarksItsDeviceCopyDirty) {
    crRef<voLODMipmap> lod = Keyed(mgr.Get(), "View", new voLODMipmap);
    Image first = Tagged(8, 1), second = Tagged(4, 2);
    SendBase(lod.Get(), first.Get(), voRefMsg::kOnCreate);
    crRef<crGDeviceRef> ref(new crGDeviceRef, crStealRef);
    lod->SetDeviceRef(ref.Get());
    EXPECT_EQ(lod->GetDeviceRef(), ref.Get());
    // Cleared so that the dirty flag seen below can come from the replacement alone.
    ref->SetDirty(false);

    SendBase(lod.Get(), second.Get(), voRefMsg::kOnReplace);
    EXPECT_EQ(lod->GetBase(), second.Get());
    EXPECT_EQ(lod->GetImage(), second->GetImage());
    EXPECT_EQ(lod->GetWidth(), 4u);
    EXPECT_TRUE(ref->IsDirty());
    // The device reference stays attached. It is marked for refreshing, not dropped along with the
    // old base.
    EXPECT_EQ(lod->GetDeviceRef(), ref.Get());

    // A base going away empties the view; something that is not a mipmap
    // leaves it empty.
    SendBase(lod.Get(), second.Get(), voRefMsg::kOnDestroy);
    EXPECT_EQ(lod->GetImage(), nullptr);
    EXPECT_EQ(lod->GetTotalSize(), 0u);
    // A cube map is a bitmap but not a mipmap, so it may arrive in the message and still must not
    // become the base.
    crRef<voCubicEnvironmap> cube(new voCubicEnvironmap, crStealRef);
    SendBase(lod.Get(), cube.Get(), voRefMsg::kOnCreate);
    EXPECT_EQ(lod->GetBase(), nullptr);
    EXPECT_EQ(lod->GetImage(), nullptr);
}

TEST_F(voLODMipmapTest, ChangesThroughTheViewReachTheBase) {
    crRef<voLODMipmap> lod = Keyed(mgr.Get(), "View", new voLODMipmap);
    Image base = Tagged(8, 1);
    SendBase(lod.Get(), base.Get(), voRefMsg::kOnCreate);
    crRef<crGDeviceRef> ref(new crGDeviceRef, crStealRef);
    lod->SetDeviceRef(ref.Get());

    Image dot = SolidImage(1, 1, 0xFF00FF00);
    // This mode stores the source pixel as it is, alpha included, so the base pixel can be
    // compared exactly.
    const voMipmap::CompositeOptions copy(voMipmap::kCopySrcAlpha);
    lod->Composite(dot.Get(), 2, 3, &copy);
    EXPECT_EQ(Pixel(base.Get(), 2, 3), 0xFF00FF00u);
    EXPECT_TRUE(ref->IsDirty());

    // Cloning goes to the base: the copy has all four of its levels, not the one level that the
    // view reports.
    Image clone = Adopt(lod->Clone());
    EXPECT_EQ(clone->GetNumLevels(), base->GetNumLevels());

    // Resizing gives the base a new pixel buffer, so the view has to take up the new pointer and
    // size. CopyFrom below needs the same.
    ASSERT_TRUE(lod->ResizeNicely(4, 2));
    EXPECT_EQ(base->GetWidth(), 4u);
    EXPECT_EQ(base->GetNumLevels(), 1);
    EXPECT_EQ(lod->GetImage(), base->GetImage());
    EXPECT_EQ(lod->GetHeight(), 2u);

    Image other = Tagged(2, 3);
    lod->CopyFrom(other.Get());
    EXPECT_EQ(base->GetWidth(), 2u);
    EXPECT_EQ(lod->GetImage(), base->GetImage());
    EXPECT_EQ(Pixel(lod.Get(), 1, 1), Pixel(other.Get(), 1, 1));

    // Reset through the view empties the base as well, not merely the link between them.
    lod->Reset();
    EXPECT_EQ(base->GetImage(), nullptr);
    EXPECT_EQ(lod->GetImage(), nullptr);
}

// ---- Cube maps ----

TEST(voCubicEnvironmap, SixFacesStreamAsOneBitmap) {
    test::TestResMgrScope mgr;
    crRef<voCubicEnvironmap> cube = Keyed(mgr.Get(), "Sky", new voCubicEnvironmap);
    EXPECT_FALSE(cube->IsInitialized());
    for (int i = 0; i < voCubicEnvironmap::kNumFaces; ++i) {
        Image face = Tagged(64, uint32_t(i + 1));
        ASSERT_EQ(face->GetNumLevels(), 7);
        // CopyFrom copies the pixels, so the temporary face can go at the end of each pass. Tags 1
        // to 6 let a mix-up of faces show after reading.
        cube->GetFace(i)->CopyFrom(face.Get());
    }
    const uint32_t faceSize = cube->GetFace(0)->GetTotalSize();
    // A 64x64 face with 7 levels has 5461 pixels, or 21844 bytes, which makes 131064 for the six.
    EXPECT_EQ(cube->GetTotalSize(), 6 * faceSize);

    crRAMStream stream;
    cube->Write(&stream, mgr.Get());
    // The key is written on its own to measure it, which keeps the expected size below free of the
    // length of its name.
    crRAMStream keyOnly;
    mgr->WriteKey(&keyOnly, cube->GetKey());
    // Each face adds 32 bytes to its pixels: 21844 + 32 = 21876, six times 131256. With the cube's
    // own 15 bytes that is 131271 after the key.
    EXPECT_EQ(stream.GetEOF(), keyOnly.GetEOF() + 15 + 6 * (15 + 17 + faceSize));

    cube->SetKey(nullptr); // the key is free for the copy read back
    stream.Rewind();
    crRef<voCubicEnvironmap> back(new voCubicEnvironmap, crStealRef);
    // As with the view's record, this reference is for the key that Read attaches.
    back->Ref();
    back->Read(&stream, mgr.Get());
    EXPECT_TRUE(stream.AtEnd());
    EXPECT_TRUE(back->IsInitialized());
    EXPECT_EQ(back->GetTotalSize(), 6 * faceSize);
    for (int i = 0; i < voCubicEnvironmap::kNumFaces; ++i)
        EXPECT_EQ(Pixel(back->GetFace(i), 3, 4, 2),
                  uint32_t(i + 1) << 24 | 2u << 16 | 3u << 8 | 4u);
    back->SetKey(nullptr);
}

// ---- Movie writer ----

TEST(voAVIWriter, OneWriterUnderItsFixedKeyUntilShutdown) {
    test::TestResMgrScope mgr;
    // Holds as long as no earlier test in the process leaves a writer running, so a test that
    // calls Instance has to end with Shutdown.
    EXPECT_FALSE(voAVIWriter::fInitialized);
    voAVIWriter* writer = voAVIWriter::Instance();
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(voAVIWriter::fInitialized);
    EXPECT_EQ(voAVIWriter::Instance(), writer);
    EXPECT_EQ(writer->GetKeyName(), "kAVIWriter_KEY");
    EXPECT_EQ(writer->GetKey()->ObjectIsLoaded(), writer);

    EXPECT_TRUE(writer->Open("movie.webm", nullptr));
    writer->Close();
    writer->Shutdown(); // the writer is gone afterwards
    EXPECT_FALSE(voAVIWriter::fInitialized);

    // Instance after Shutdown makes a new writer. The old pointer must not be used again, not even
    // for comparison, since the new object may get the same address.
    voAVIWriter* again = voAVIWriter::Instance();
    EXPECT_TRUE(again->Open("movie.webm", nullptr));
    again->Shutdown(); // closes it too
    EXPECT_FALSE(voAVIWriter::fInitialized);
}
