#include "StandInCreatables.h"

#include "vnFactory/voCreator.h"
#include "vnFactory/voFactory.h"
#include "voCreatableIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

namespace {

enum class Kind { kCreatable, kAbstract, kReserved };

struct TableEntry {
    uint16_t index;
    const char* name;
    Kind kind;
};

constexpr TableEntry kTable[] = {
#define VO_CLASS_INDEX(index, name, kind) {index, #name, Kind::k##kind},
#include "voCreatableIndexList.inc"
#undef VO_CLASS_INDEX
};

const TableEntry* FindInTable(uint16_t index) {
    static const std::map<uint16_t, const TableEntry*> byIndex = [] {
        std::map<uint16_t, const TableEntry*> map;
        for (const TableEntry& entry : kTable)
            map[entry.index] = &entry;
        return map;
    }();
    const auto found = byIndex.find(index);
    return found == byIndex.end() ? nullptr : found->second;
}

std::map<uint16_t, voCreator*> StandInsByIndex() {
    std::map<uint16_t, voCreator*> byIndex;
    for (voCreator* creator : standin::kAllCreators)
        byIndex[creator->ClassIndex()] = creator;
    return byIndex;
}

// The factory's count is one of its own plus one per live registration.
int32_t Registrations() {
    return voFactory::GetTheFactory()->RefCnt() - 1;
}

// A creator that is not a static of the program, for registering by hand.
class HandCreator : public voCreator {
public:
    voCreatable* Create() const override { return new standin::voTimeMsg; }
    uint16_t ClassIndex() const override { return 0x0500; }
    const char* ClassName() const override { return "HandMade"; }
    bool HasBaseClass(uint16_t hBase) const override { return hBase == 0x0500; }
};

} // namespace

TEST(voCreatableIndexTest, RangesHoldTheListedNumberOfClasses) {
    struct Range {
        uint16_t first, last;
        int classes, registered, abstract, reserved;
    };
    const Range ranges[] = {
        {0x0000, 0x013D, 318, 274, 46, 44},
        {0x0200, 0x03C1, 450, 295, 23, 155},
        {0x0427, 0x04AD, 135, 63, 11, 72},
    };
    int total = 0;
    for (const Range& range : ranges) {
        int classes = 0, registered = 0, abstract = 0, reserved = 0;
        for (const TableEntry& entry : kTable) {
            if (entry.index < range.first || entry.index > range.last)
                continue;
            ++classes;
            registered += entry.kind != Kind::kReserved;
            abstract += entry.kind == Kind::kAbstract;
            reserved += entry.kind == Kind::kReserved;
        }
        EXPECT_EQ(classes, range.last - range.first + 1) << "gap in range " << range.first;
        EXPECT_EQ(classes, range.classes) << "range " << range.first;
        EXPECT_EQ(registered, range.registered) << "range " << range.first;
        EXPECT_EQ(abstract, range.abstract) << "range " << range.first;
        EXPECT_EQ(reserved, range.reserved) << "range " << range.first;
        total += classes;
    }
    EXPECT_EQ(total, 903);
    EXPECT_EQ(std::size(kTable), 903u);

    EXPECT_EQ(kKeyedObjDelineator, 0x01FF);
    EXPECT_EQ(kDatabaseStructIndexesStart, 0x03C2);
    EXPECT_EQ(kDatabaseStructIndexesEnd, 0x0426);
    EXPECT_EQ(voNumClassIndices, 1537);
    EXPECT_EQ(voFactory::GetNumClasses(), 1537);
}

// Indices that other parts of the engine and its files depend on, checked
// against both the enumerator and the name the factory gives.
TEST(voCreatableIndexTest, WellKnownIndicesAndNames) {
    struct Known {
        uint16_t enumerator;
        uint16_t index;
        const char* name;
    };
    const Known known[] = {
        {voSceneNodeIDX, 0x0000, "voSceneNode"},
        {crKeyedObjectIDX, 0x0002, "crKeyedObject"},
        {voBitmapIDX, 0x0003, "voBitmap"},
        {voAudibleIDX, 0x0012, "voAudible"},
        {voDrawableIDX, 0x0017, "voDrawable"},
        {voDrawableMeshIDX, 0x0018, "voDrawableMesh"},
        {voPhysicalIDX, 0x001A, "voPhysical"},
        {voSynchedObjectIDX, 0x0028, "voSynchedObject"},
        {voTimerCallbackManagerIDX, 0x0033, "voTimerCallbackManager"},
        {voNetClientAppIDX, 0x0059, "voNetClientApp"},
        {voClientIDX, 91, "voClient"},
        {voArmatureModIDX, 0x008F, "voArmatureMod"},
        {voPointShadowMasterIDX, 213, "voPointShadowMaster"},
        {voDirectShadowMasterIDX, 214, "voDirectShadowMaster"},
        {voCoopCoordinatorIDX, 0x011B, "voCoopCoordinator"},
        {vfConfirmationMgrIDX, 0x013D, "vfConfirmationMgr"},
        {voObjRefMsgIDX, 0x0200, "voObjRefMsg"},
        {voMessageIDX, 0x0202, "voMessage"},
        {voTimeMsgIDX, 0x0205, "voTimeMsg"},
        {voInputEventMsgIDX, 0x020B, "voInputEventMsg"},
        {voReceiverIDX, 539, "voReceiver"},
        {voCollideMsgIDX, 0x0247, "voCollideMsg"},
        {voInterestingPingIDX, 0x025B, "voInterestingPing"},
        {voDispatchBaseIDX, 0x026E, "voDispatchBase"},
        {voPipelineIDX, 0x0277, "voPipeline"},
        {voAvatarInputStateMsgIDX, 0x0347, "voAvatarInputStateMsg"},
        {voCreatableUuidIDX, 0x0352, "voCreatableUuid"},
        {voArmatureBrainIDX, 0x035B, "voArmatureBrain"},
        {voShadowCastMsgIDX, 916, "voShadowCastMsg"},
        {voResMgrHelperMsgIDX, 918, "voResMgrHelperMsg"},
        {voBulletMsgIDX, 0x03A6, "voBulletMsg"},
        {voAvatarSpawnNotifyMsgIDX, 0x03C1, "voAvatarSpawnNotifyMsg"},
        {voVaultGameServerInitializationTaskIDX, 0x0427, "voVaultGameServerInitializationTask"},
        {voCaptureRenderMsgIDX, 0x0492, "voCaptureRenderMsg"},
        {__UNUSED__vfClimbingWallMsgIDX, 0x0497, "__UNUSED__vfClimbingWallMsg"},
        {voLocalizedConfirmationMsgIDX, 0x04A8, "voLocalizedConfirmationMsg"},
        {voAIGoToGoalMsgIDX, 0x04AD, "voAIGoToGoalMsg"},
    };
    for (const Known& k : known) {
        EXPECT_EQ(k.enumerator, k.index) << k.name;
        EXPECT_STREQ(voFactory::GetNameOfClass(k.index), k.name);
    }
}

// One pass over the whole 16-bit space: every listed index is named, nothing
// else is, and only the registered classes are made or derive from anything.
TEST(voFactoryTest, AnswersForEveryIndex) {
    const std::map<uint16_t, voCreator*> standIns = StandInsByIndex();
    for (uint32_t i = 0; i <= 0xFFFF; ++i) {
        const uint16_t h = static_cast<uint16_t>(i);
        const TableEntry* entry = FindInTable(h);
        const auto found = standIns.find(h);
        const voCreator* creator = found == standIns.end() ? nullptr : found->second;

        EXPECT_STREQ(voFactory::GetNameOfClass(h), entry ? entry->name : nullptr) << "index " << h;
        EXPECT_EQ(voFactory::DerivesFrom(h, h), creator != nullptr) << "index " << h;

        voCreatable* made = voFactory::Create(h);
        const bool makes = creator && entry && entry->kind == Kind::kCreatable;
        EXPECT_EQ(made != nullptr, makes) << "index " << h;
        if (made) {
            EXPECT_EQ(made->ClassIndex(), h);
            EXPECT_STREQ(made->ClassName(), entry->name);
            EXPECT_EQ(made->RefCnt(), 1);
            made->UnRef();
        }
        if (creator) {
            // A stand-in must sit on a listed index under the listed name and
            // registration kind.
            ASSERT_NE(entry, nullptr) << "index " << h;
            EXPECT_NE(entry->kind, Kind::kReserved) << entry->name;
            EXPECT_STREQ(creator->ClassName(), entry->name);
        }
    }
    EXPECT_EQ(standin::gLiveObjects, 0);
}

TEST(voFactoryTest, CreateRefusesWhatItMustNotMake) {
    struct Case {
        uint16_t index;
        bool makes;
    };
    const Case cases[] = {
        {0x8000, false},                  // the absent creatable
        {0x8005, false},                  // any index with the top bit
        {0x0601, false},                  // one past the table
        {0xFFFF, false}, {0x0600, false}, // last slot, no class
        {0x0003, false},                  // voBitmap: abstract creator
        {0x021B, false},                  // voReceiver: abstract creator
        {0x0202, false},                  // voMessage: abstract creator of a C++-abstract class
        {0x0018, false},                  // voDrawableMesh: named, no creator
        {0x0005, false},                  // voCubicEnvironmap: class exists, never registered
        {0x0004, true},                   // voMipmap
        {0x0002, true},                   // crKeyedObject
        {0x0205, true},                   // voTimeMsg
    };
    for (const Case& c : cases) {
        voCreatable* made = voFactory::Create(c.index);
        EXPECT_EQ(made != nullptr, c.makes) << "index " << c.index;
        if (made) {
            EXPECT_EQ(made->ClassIndex(), c.index);
            made->UnRef();
        }
    }
    EXPECT_EQ(standin::gLiveObjects, 0);

    voCreatable* mipmap = voFactory::Create(voMipmapIDX);
    ASSERT_NE(standin::voMipmap::ConvertNoRef(mipmap), nullptr);
    mipmap->UnRef();
}

TEST(voFactoryTest, DerivesFromFollowsTheRegisteredAncestry) {
    struct Case {
        uint16_t base, derived;
        bool derives;
    };
    const Case cases[] = {
        {0x0002, 0x0012, true},                           // voAudible is a crKeyedObject
        {0x021B, 0x0012, true},                           // ... and a voReceiver
        {0x0012, 0x0002, false},                          // but not the other way round
        {0x0012, 0x0013, true},                           // voAudibleNull is a voAudible
        {0x0028, 0x0001, true},                           // voSceneObject is a voSynchedObject
        {0x021B, 0x0001, true},  {0x0003, 0x0001, false}, // ... and not a voBitmap
        {0x0003, 0x0004, true},                           // voMipmap is a voBitmap
        {0x0202, 0x0205, true},                           // voTimeMsg is a voMessage
        {0x021B, 0x0205, false},                          // messages are not receivers
        {0x0004, 0x0005, false}, // unregistered derived class: no creator, no answer
        {0x0002, 0x0018, false}, // reserved index
        {0x0002, 0x0601, false}, // beyond the table
        {0x0002, 0xFFFF, false}, {0xFFFF, 0x0002, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(voFactory::DerivesFrom(c.base, c.derived), c.derives)
            << c.base << " <- " << c.derived;

    for (voCreator* creator : standin::kAllCreators)
        EXPECT_TRUE(voFactory::DerivesFrom(creator->ClassIndex(), creator->ClassIndex()));
}

TEST(voFactoryTest, RegistrationHoldsTheFactoryAlive) {
    EXPECT_EQ(Registrations(), static_cast<int32_t>(standin::kAllCreators.size()));

    // Register by hand on a free slot: the class becomes known, and goes away
    // again with its registration.
    HandCreator hand;
    const int32_t before = Registrations();
    EXPECT_EQ(voFactory::Register(0x0500, &hand), 0x0500);
    EXPECT_EQ(Registrations(), before + 1);
    EXPECT_STREQ(voFactory::GetNameOfClass(0x0500), "HandMade");
    EXPECT_TRUE(voFactory::DerivesFrom(0x0500, 0x0500));
    voCreatable* made = voFactory::Create(0x0500);
    ASSERT_NE(made, nullptr);
    made->UnRef();

    voFactory::UnRegister(0x0500, &hand);
    EXPECT_EQ(Registrations(), before);
    EXPECT_EQ(voFactory::GetNameOfClass(0x0500), nullptr);
    EXPECT_EQ(voFactory::Create(0x0500), nullptr);

    // Indices outside the table are refused without touching the count.
    EXPECT_EQ(voFactory::Register(0x0601, &hand), 0x0601);
    EXPECT_EQ(voFactory::Register(0xFFFF, &hand), 0xFFFF);
    EXPECT_EQ(Registrations(), before);
    EXPECT_EQ(voFactory::GetNameOfClass(0x0601), nullptr);
    voFactory::UnRegister(0x0601, &hand);
    EXPECT_EQ(Registrations(), before);
}

TEST(voFactoryTest, LastUnregistrationEndsTheFactoryAndUseStartsAnEmptyOne) {
    ASSERT_EQ(Registrations(), static_cast<int32_t>(standin::kAllCreators.size()));

    // What happens at exit, in reverse order of registration.
    for (auto it = standin::kAllCreators.rbegin(); it != standin::kAllCreators.rend(); ++it)
        voFactory::UnRegister((*it)->ClassIndex(), *it);

    // A new, empty factory: only the table's names are left.
    EXPECT_EQ(voFactory::Create(voMipmapIDX), nullptr);
    EXPECT_EQ(Registrations(), 0);
    EXPECT_FALSE(voFactory::DerivesFrom(voMipmapIDX, voMipmapIDX));
    EXPECT_STREQ(voFactory::GetNameOfClass(voMipmapIDX), "voMipmap");

    // An unregistration with no registration left ends that factory too.
    voFactory::UnRegister(voMipmapIDX, nullptr);
    EXPECT_EQ(Registrations(), 0);

    // Put the program back as it started, so the creators' own exit
    // unregistrations balance.
    for (voCreator* creator : standin::kAllCreators)
        voFactory::Register(creator->ClassIndex(), creator);
    EXPECT_EQ(Registrations(), static_cast<int32_t>(standin::kAllCreators.size()));
    voCreatable* made = voFactory::Create(voMipmapIDX);
    ASSERT_NE(made, nullptr);
    made->UnRef();
}
