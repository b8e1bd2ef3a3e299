#include "StandInCreatables.h"

#include "vnFactory/voFactory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

using namespace standin;

namespace {

// Holds the one reference of a new object and drops it at the end of a test.
struct Made {
    voCreatable* obj;
    explicit Made(uint16_t index) : obj(voFactory::Create(index)) {}
    ~Made() {
        if (obj)
            obj->UnRef();
    }
    Made(const Made&) = delete;
    Made& operator=(const Made&) = delete;
};

bool Contains(std::initializer_list<uint16_t> set, uint16_t value) {
    for (uint16_t v : set) {
        if (v == value)
            return true;
    }
    return false;
}

} // namespace

TEST(voCreatableTest, ConvertNoRefViewsAnObjectAsEachOfItsClasses) {
    Made sceneObject(voSceneObjectIDX);
    Made audible(voAudibleNullIDX);
    Made timeMsg(voTimeMsgIDX);
    ASSERT_TRUE(sceneObject.obj && audible.obj && timeMsg.obj);

    // The cast either gives the very same object or nothing.
    EXPECT_EQ(voSceneObject::ConvertNoRef(sceneObject.obj), sceneObject.obj);
    EXPECT_EQ(voSynchedObject::ConvertNoRef(sceneObject.obj), sceneObject.obj);
    EXPECT_EQ(crKeyedObject::ConvertNoRef(sceneObject.obj), sceneObject.obj);
    EXPECT_EQ(voReceiver::ConvertNoRef(sceneObject.obj), sceneObject.obj);
    EXPECT_EQ(voAudible::ConvertNoRef(sceneObject.obj), nullptr);
    EXPECT_EQ(voMessage::ConvertNoRef(sceneObject.obj), nullptr);

    EXPECT_EQ(voAudible::ConvertNoRef(audible.obj), audible.obj);
    EXPECT_EQ(voAudibleNull::ConvertNoRef(audible.obj), audible.obj);
    EXPECT_EQ(voSynchedObject::ConvertNoRef(audible.obj), nullptr);

    EXPECT_EQ(voMessage::ConvertNoRef(timeMsg.obj), timeMsg.obj);
    EXPECT_TRUE(voMessage::ConvertNoRef(timeMsg.obj)->IsTimeMsg());
    EXPECT_EQ(voSceneObject::ConvertNoRef(timeMsg.obj), nullptr);
    EXPECT_EQ(crKeyedObject::ConvertNoRef(timeMsg.obj), nullptr);

    // A base class never converts to a subclass.
    Made keyed(crKeyedObjectIDX);
    EXPECT_EQ(voSceneObject::ConvertNoRef(keyed.obj), nullptr);

    // The const forms answer the same.
    const voCreatable* constObj = sceneObject.obj;
    EXPECT_EQ(voSynchedObject::ConvertNoRef(constObj), constObj);
    EXPECT_EQ(voMessage::ConvertNoRef(constObj), nullptr);

    // Nothing converts to nothing.
    EXPECT_EQ(voSceneObject::ConvertNoRef(static_cast<voCreatable*>(nullptr)), nullptr);
    EXPECT_EQ(voSceneObject::ConvertNoRef(static_cast<const voCreatable*>(nullptr)), nullptr);
    EXPECT_EQ(voSceneObject::Convert(nullptr), nullptr);

    // Every cast above left the counts alone.
    EXPECT_EQ(sceneObject.obj->RefCnt(), 1);
    EXPECT_EQ(audible.obj->RefCnt(), 1);
    EXPECT_EQ(timeMsg.obj->RefCnt(), 1);
}

TEST(voCreatableTest, ConvertAddsOneReferenceOnlyWhenItSucceeds) {
    ASSERT_EQ(gLiveObjects, 0);
    voCreatable* obj = voFactory::Create(voMipmapIDX);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->RefCnt(), 1);
    EXPECT_EQ(gLiveObjects, 1);

    voBitmap* asBitmap = voBitmap::Convert(obj);
    ASSERT_EQ(asBitmap, obj);
    EXPECT_EQ(obj->RefCnt(), 2);

    EXPECT_EQ(voMessage::Convert(obj), nullptr);
    EXPECT_EQ(voSceneObject::Convert(obj), nullptr);
    EXPECT_EQ(obj->RefCnt(), 2);

    EXPECT_EQ(voMipmap::ConvertNoRef(obj), obj);
    EXPECT_EQ(obj->RefCnt(), 2);

    // The creator's reference and the converted one each keep it alive.
    obj->UnRef();
    EXPECT_EQ(gLiveObjects, 1);
    EXPECT_EQ(asBitmap->RefCnt(), 1);
    asBitmap->UnRef();
    EXPECT_EQ(gLiveObjects, 0);
}

TEST(voCreatableTest, InterfacesAnswerForOwnIndexAndAncestorsOnly) {
    struct Case {
        uint16_t index;
        std::initializer_list<uint16_t> answers;
    };
    const Case cases[] = {
        {voSceneObjectIDX, {0x0001, 0x0028, 0x0002, 0x021B}},
        {voAudibleNullIDX, {0x0013, 0x0012, 0x0002, 0x021B}},
        {voMipmapIDX, {0x0004, 0x0003, 0x0002, 0x021B}},
        {crKeyedObjectIDX, {0x0002, 0x021B}},
        {voTimeMsgIDX, {0x0205, 0x0202}},
    };
    for (const Case& c : cases) {
        Made made(c.index);
        ASSERT_NE(made.obj, nullptr) << c.index;
        const voCreatable* constObj = made.obj;
        for (uint16_t h = 0; h < voFactory::GetNumClasses(); ++h) {
            const bool answers = Contains(c.answers, h);
            EXPECT_EQ(made.obj->GetInterface(h), answers ? made.obj : nullptr)
                << c.index << " asked for " << h;
            EXPECT_EQ(constObj->GetConstInterface(h), answers ? constObj : nullptr)
                << c.index << " asked for " << h;
            // The factory's answer is the class's own.
            EXPECT_EQ(voFactory::DerivesFrom(h, c.index), answers) << c.index << " asked for " << h;
        }
        EXPECT_EQ(made.obj->GetInterface(0xFFFF), nullptr);
    }
}

TEST(voCreatableTest, StaticMembersAgreeWithTheObjectAndItsCreator) {
    EXPECT_EQ(voMipmap::Index(), voMipmapIDX);
    EXPECT_EQ(voMipmap::voMipmapClassIndex, 0x0004);
    EXPECT_TRUE(voMipmap::HasBaseClass(voBitmapIDX));
    EXPECT_FALSE(voBitmap::HasBaseClass(voMipmapIDX));
    EXPECT_EQ(staticvoMipmap__Creator.ClassIndex(), voMipmapIDX);
    EXPECT_STREQ(staticvoMipmap__Creator.ClassName(), "voMipmap");

    for (voCreator* creator : kAllCreators) {
        for (uint16_t h = 0; h < voFactory::GetNumClasses(); ++h)
            EXPECT_EQ(creator->HasBaseClass(h), voFactory::DerivesFrom(h, creator->ClassIndex()));
        voCreatable* made = creator->Create();
        if (made) {
            EXPECT_STREQ(made->ClassName(), creator->ClassName());
            EXPECT_EQ(made->ClassIndex(), creator->ClassIndex());
            made->UnRef();
        }
    }
}

TEST(voCreatableTest, AnUnregisteredClassStillConvertsButTheFactoryDoesNotKnowIt) {
    // Made directly, not through the factory.
    voCubicEnvironmap* cubic = new voCubicEnvironmap;
    EXPECT_EQ(cubic->RefCnt(), 1);
    EXPECT_EQ(cubic->ClassIndex(), 0x0005);
    EXPECT_STREQ(cubic->ClassName(), "voCubicEnvironmap");
    EXPECT_EQ(voMipmap::ConvertNoRef(cubic), cubic);
    EXPECT_EQ(voBitmap::ConvertNoRef(cubic), cubic);
    EXPECT_EQ(voCubicEnvironmap::ConvertNoRef(cubic), cubic);

    EXPECT_EQ(voFactory::Create(0x0005), nullptr);
    EXPECT_FALSE(voFactory::DerivesFrom(0x0004, 0x0005));
    EXPECT_STREQ(voFactory::GetNameOfClass(0x0005), "voCubicEnvironmap"); // from the table

    // And its instances are not the registered base's: a mipmap is no cube map.
    Made mipmap(voMipmapIDX);
    EXPECT_EQ(voCubicEnvironmap::ConvertNoRef(mipmap.obj), nullptr);
    cubic->UnRef();
}

TEST(voCreatableTest, BaseStreamingReadsAndWritesNothing) {
    // The default record is empty; the stream is never touched, so null is
    // fine for both.
    Made keyed(crKeyedObjectIDX);
    keyed.obj->Read(nullptr, nullptr);
    keyed.obj->Write(nullptr, nullptr);
    keyed.obj->ReadVersion(nullptr, nullptr);
    keyed.obj->WriteVersion(nullptr, nullptr);
    EXPECT_EQ(keyed.obj->RefCnt(), 1);
}
