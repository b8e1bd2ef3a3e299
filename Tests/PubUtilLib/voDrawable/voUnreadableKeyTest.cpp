// Records holding a key reference that cannot be read (cut short by the
// record's end, or naming a key whose name is not UTF-8), read from a
// read-only view by the real resource manager: each is refused whole with
// one line naming its class, and nothing of it stays behind (its reference
// requests are withdrawn, no key record is left over, no message is carried
// on). The same records written whole read back byte for byte.
#include "CoreLib/crStream.h"
#include "support/PageResMgr.h"
#include "support/RecordBytes.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voNetMessage/voNetMessageCreatable.h"
#include "voNetMessage/voNetMsgGameMessage.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayerInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

const voLocation kLoc(0x1310);

Bytes BytesOf(crRAMStream& stream) {
    return test::StreamBytes(stream);
}

// Where a key's name starts in a record: names are stored bit-inverted.
size_t NameAt(const Bytes& bytes, const voKey& key) {
    const ST::string name = key->GetName();
    Bytes stored;
    for (char c : name.view())
        stored.push_back(static_cast<uint8_t>(~static_cast<uint8_t>(c)));
    auto it = std::search(bytes.begin(), bytes.end(), stored.begin(), stored.end());
    EXPECT_NE(it, bytes.end()) << name.c_str();
    return static_cast<size_t>(it - bytes.begin());
}

// A name byte that reads as 0xFF: never part of UTF-8.
Bytes WithBadNameByte(Bytes bytes, const voKey& key) {
    bytes[NameAt(bytes, key) + 1] = 0x00;
    return bytes;
}

// The record cut inside the key's unique id (two bytes into its name).
Bytes CutInsideName(Bytes bytes, const voKey& key) {
    bytes.resize(NameAt(bytes, key) + 2);
    return bytes;
}

class UnreadableKeyTest : public test::PageResMgrFixture {
protected:
    void SetUp() override {
        PageResMgrFixture::SetUp();
        fMgr->CreatePage(kLoc, "KeyAge", "Keys");
    }

public:
    // A creatable read from a read-only view and written back; nothing when
    // it is refused.
    std::optional<Bytes> ReadCreatable(const Bytes& bytes) {
        crReadOnlyStream view(static_cast<int>(bytes.size()), bytes.data());
        voCreatable* cre = fMgr->ReadCreatable(&view);
        if (!cre)
            return std::nullopt;
        crRAMStream out;
        fMgr->WriteCreatable(&out, cre);
        cre->UnRef(); // a keyed object leaves its key with it
        return BytesOf(out);
    }

    // A game message read in its versioned form; nothing when it carries no
    // message after the read.
    std::optional<Bytes> ReadGameMessage(const Bytes& bytes) {
        crRef<voNetMsgGameMessage> msg(new voNetMsgGameMessage, crStealRef);
        crReadOnlyStream view(static_cast<int>(bytes.size()), bytes.data());
        msg->ReadVersion(&view, fMgr);
        if (msg->StreamInfo()->GetStreamLen() == 0)
            return std::nullopt;
        crRAMStream out;
        msg->WriteVersion(&out, fMgr);
        return BytesOf(out);
    }
};

TEST_F(UnreadableKeyTest, RecordsWithAKeyThatCannotBeReadAreRefusedWhole) {
    // A material with one layer, whose layer the test keeps loaded (an
    // active reference of its own), so the whole record reads back with it.
    auto* mat = new crGMaterial;
    const voKey matKey = fMgr->NewKey("Mat", mat, kLoc);
    fKeys.push_back(matKey);
    const voKey layerKey = mat->MakeBaseLayer()->GetKey();
    fKeys.push_back(layerKey);
    layerKey->RefObject();
    crRAMStream matStream;
    fMgr->WriteCreatable(&matStream, mat);
    const Bytes matBytes = BytesOf(matStream);
    // One layer more in the header than the keys that follow: the counts
    // sit just before the keys (layers, piggy-backs).
    crRAMStream layerRef;
    fMgr->WriteKey(&layerRef, layerKey);
    Bytes oneLayerTooMany = matBytes;
    oneLayerTooMany[matBytes.size() - layerRef.GetEOF() - 8] = 2;
    fMgr->Unload(matKey);
    ASSERT_EQ(matKey->ObjectIsLoaded(), nullptr);

    // A scene object's coordinate interface with one child, kept loaded.
    auto* child = new voSceneObject;
    const voKey childKey = fMgr->NewKey("Child", child, kLoc);
    fKeys.push_back(childKey);
    auto* ci = new voCoordinateInterface;
    const voKey ciKey = fMgr->NewKey("Coords", ci, kLoc);
    fKeys.push_back(ciKey);
    // The child arrives as the interface's own record asks for it.
    fMgr->AddViaNotify(childKey,
                       new voIntRefMsg(ciKey, voRefMsg::kOnCreate, -1, voIntRefMsg::kChildObject),
                       voRefFlags::kPassiveRef);
    crRAMStream ciStream;
    fMgr->WriteCreatable(&ciStream, ci);
    const Bytes ciBytes = BytesOf(ciStream);
    NameAt(ciBytes, childKey); // the child is in the record
    fMgr->Unload(ciKey);

    // A game message from a peer carrying a message to one receiver.
    auto* target = new voSceneObject;
    const voKey targetKey = fMgr->NewKey("Receiver", target, kLoc);
    fKeys.push_back(targetKey);
    Bytes netBytes;
    {
        crRef<voEnableMsg> carried(new voEnableMsg(voEnableMsg::kEnable, voEnableMsg::kDrawable),
                                   crStealRef);
        carried->AddReceiver(targetKey);
        crRAMStream payload;
        fMgr->WriteCreatable(&payload, carried.Get());
        crRef<voNetMsgGameMessage> msg(new voNetMsgGameMessage, crStealRef);
        msg->StreamInfo()->CopyStream(&payload);
        crRAMStream ver;
        msg->WriteVersion(&ver, fMgr);
        netBytes = BytesOf(ver);
    }

    using Reader = std::optional<Bytes> (UnreadableKeyTest::*)(const Bytes&);
    struct Case {
        const char* fName;
        Bytes fWhole;
        Bytes fDamaged;
        Reader fRead;
        const char* fClass;   // named by the refusal line
        voKey fOwnKey;        // left without an object
        voKey fReferencedKey; // left without the record's request
    };
    const Case cases[] = {
        {"material with one layer count too many", matBytes, oneLayerTooMany,
         &UnreadableKeyTest::ReadCreatable, "crGMaterial", matKey, layerKey},
        {"material whose layer key name is not UTF-8", matBytes,
         WithBadNameByte(matBytes, layerKey), &UnreadableKeyTest::ReadCreatable, "crGMaterial",
         matKey, layerKey},
        {"scene object's child key cut inside its unique id", ciBytes,
         CutInsideName(ciBytes, childKey), &UnreadableKeyTest::ReadCreatable,
         "voCoordinateInterface", ciKey, childKey},
        {"child key whose name is not UTF-8", ciBytes, WithBadNameByte(ciBytes, childKey),
         &UnreadableKeyTest::ReadCreatable, "voCoordinateInterface", ciKey, childKey},
        {"net message whose receiver key is cut short", netBytes,
         CutInsideName(netBytes, targetKey), &UnreadableKeyTest::ReadGameMessage, "voEnableMsg",
         voKey(), targetKey},
        {"net message whose receiver name is not UTF-8", netBytes,
         WithBadNameByte(netBytes, targetKey), &UnreadableKeyTest::ReadGameMessage, "voEnableMsg",
         voKey(), targetKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        const uint16_t requestsBefore = c.fReferencedKey->GetNumNotifyCreated();
        const size_t linesBefore = test::RefusalLines().size();
        EXPECT_FALSE((this->*c.fRead)(c.fDamaged).has_value());
        const std::vector<std::string> lines = test::RefusalLines();
        ASSERT_EQ(lines.size(), linesBefore + 1);
        EXPECT_NE(lines.back().find(c.fClass), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find("key reference"), std::string::npos) << lines.back();
        if (c.fOwnKey) {
            EXPECT_EQ(c.fOwnKey->ObjectIsLoaded(), nullptr);
        }
        EXPECT_EQ(c.fReferencedKey->GetNumNotifyCreated(), requestsBefore);

        const std::optional<Bytes> back = (this->*c.fRead)(c.fWhole);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(test::Hex(*back), test::Hex(c.fWhole));
        EXPECT_EQ(test::RefusalLines().size(), linesBefore + 1);
    }
    layerKey->UnRefObject();
}

// The same from a page: the record is read from its own read-only view by
// the page reader, which refuses it with one line and lets nothing of it
// stay (its request for the layer withdrawn, its key left empty).
TEST_F(UnreadableKeyTest, PageRecordWithAKeyThatCannotBeReadIsRefused) {
    const voLocation loc(0x1311);
    fMgr->CreatePage(loc, "KeyAge", "Mats");
    auto* mat = new crGMaterial;
    const voKey written = fMgr->NewKey("PageMat", mat, loc);
    const voKey layerWritten = mat->MakeBaseLayer()->GetKey();
    const std::string path = WritePageFile({written, layerWritten}, loc, "KeyAge", "Mats");
    fMgr->Unload(written);
    fMgr->Unload(layerWritten);
    fMgr->AddSinglePage(path.c_str());
    const voKey matKey = fMgr->FindKey(voUoid(loc, crGMaterial::Index(), "PageMat"));
    const voKey layerKey = fMgr->FindKey(layerWritten->GetUoid());
    ASSERT_TRUE(matKey);
    ASSERT_TRUE(layerKey);
    fKeys.push_back(matKey);
    fKeys.push_back(layerKey);

    // The layer's name inside the material's record (the key index names it
    // too) gets a byte that is not UTF-8.
    std::string file = test::TempDir::ReadFile(path);
    const uint32_t start = test::Imp(matKey)->GetStartPos();
    const Bytes record(file.begin() + start,
                       file.begin() + start + test::Imp(matKey)->GetDataLen());
    file[start + NameAt(record, layerKey) + 1] = '\0';
    fDir.WriteFile(std::filesystem::path(path).filename().string(), file);

    const size_t linesBefore = test::RefusalLines().size();
    EXPECT_EQ(matKey->VerifyLoaded(), nullptr);
    const std::vector<std::string> lines = test::RefusalLines();
    ASSERT_EQ(lines.size(), linesBefore + 1);
    EXPECT_NE(lines.back().find("crGMaterial"), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find("key reference"), std::string::npos) << lines.back();
    EXPECT_EQ(layerKey->GetNumNotifyCreated(), 0);
    EXPECT_EQ(layerKey->ObjectIsLoaded(), nullptr);
}

// A key reference of presence 0, and one naming a key the manager does not
// know, are null keys as they always were: the record reads.
TEST_F(UnreadableKeyTest, NullAndUnknownKeysStillRead) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "unknown key" : "presence 0");
        Bytes bytes;
        {
            crRef<voEnableMsg> msg(new voEnableMsg(voEnableMsg::kEnable, voEnableMsg::kDrawable),
                                   crStealRef);
            voKey key;
            if (named) {
                // On a page nobody made: the record goes with its last handle,
                // so the bytes name a key that is no longer there.
                key = fMgr->NewKey("Nowhere", new voSceneObject, voLocation(0x1399));
                fMgr->Unload(key);
            }
            msg->AddReceiver(key);
            crRAMStream out;
            fMgr->WriteCreatable(&out, msg.Get());
            bytes = BytesOf(out);
        }
        const size_t linesBefore = test::RefusalLines().size();
        crReadOnlyStream view(static_cast<int>(bytes.size()), bytes.data());
        voCreatable* cre = fMgr->ReadCreatable(&view);
        ASSERT_NE(cre, nullptr);
        EXPECT_FALSE(view.ReadFailed());
        auto* read = voEnableMsg::ConvertNoRef(cre);
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->GetNumReceivers(), 1u);
        EXPECT_FALSE(read->GetReceiver(0));
        cre->UnRef();
        EXPECT_EQ(test::RefusalLines().size(), linesBefore);
    }
}

} // namespace
