/*
 * Keys live in a table of heap-allocated entries that grows as tests make keys and is searched
 * from the front by unique id. Streamed key references resolve against that table, so a key must
 * be made before a reference to it is read. Creatables travel as a 16-bit class index followed by
 * their own record, and this manager is passed along so that nested keys and creatables come back
 * through the same functions.
 */
#include "TestResMgr.h"

#include "CoreLib/crStream.h"
#include "vnFactory/voFactory.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnMessage/voRefMsg.h"
#include "voCreatable.h"

namespace test {

voKey TestResMgr::MakeKey(const ST::string& name, uint32_t seq, uint16_t classIdx) {
    voUoid uoid(voLocation(seq), classIdx, name);
    // Ids count up from the table size: the first key gets 1, the second 2, so the order of
    // creation decides them.
    uoid.SetObjectID(static_cast<uint32_t>(fKeys.size() + 1));
    return MakeKey(uoid);
}

voKey TestResMgr::MakeKey(const voUoid& uoid) {
    fKeys.push_back(std::make_unique<voKeyImp>(uoid));
    // The handle points at the entry itself, which stays put when the vector reallocates.
    return voKey(fKeys.back().get());
}

voKey TestResMgr::FindKey(const voUoid& uoid) {
    for (const auto& key : fKeys) {
        if (key->GetUoid() == uoid)
            return voKey(key.get());
    }
    return voKey();
}

bool TestResMgr::AddViaNotify(const voKey&, voRefMsg* msg, voRefFlags::Type) {
    // The caller's reference is consumed although nothing is delivered; without this release the
    // message would leak.
    if (msg)
        msg->UnRef();
    return false;
}

bool TestResMgr::AddViaNotify(voRefMsg* msg, voRefFlags::Type) {
    if (msg)
        msg->UnRef();
    return false;
}

bool TestResMgr::SendRef(const voKey&, voRefMsg* msg, voRefFlags::Type) {
    if (msg)
        msg->UnRef();
    return false;
}

bool TestResMgr::SendRef(crKeyedObject*, voRefMsg* msg, voRefFlags::Type) {
    if (msg)
        msg->UnRef();
    return false;
}

voKey TestResMgr::ReadKeyNotifyMe(crStream* stream, voRefMsg* msg, voRefFlags::Type) {
    if (msg)
        msg->UnRef();
    return ReadKey(stream);
}

voKey TestResMgr::ReadKey(crStream* stream) {
    if (!stream->ReadByte())
        return voKey();
    voUoid uoid;
    if (!uoid.Read(stream))
        return voKey();
    // An id that is not in the table gives an empty handle; reading never adds a key.
    return FindKey(uoid);
}

void TestResMgr::WriteKey(crStream* stream, crKeyedObject* obj) {
    WriteKey(stream, obj ? obj->GetKey() : voKey());
}

void TestResMgr::WriteKey(crStream* stream, const voKey& key) {
    stream->WriteByte(key ? 1 : 0);
    if (key)
        key->GetUoid().Write(stream);
}

voCreatable* TestResMgr::ReadCreatable(crStream* stream) {
    voCreatable* cre = voFactory::Create(stream->ReadLE16());
    if (cre)
        cre->Read(stream, this);
    // An index the factory cannot make returns null and leaves any record behind it unread, since
    // its length is unknown here.
    return cre;
}

void TestResMgr::WriteCreatable(crStream* stream, voCreatable* cre) {
    stream->WriteLE16(cre ? cre->ClassIndex() : kNullCreatableIndex);
    if (cre)
        cre->Write(stream, this);
}

voCreatable* TestResMgr::ReadCreatableVersion(crStream* stream) {
    voCreatable* cre = voFactory::Create(stream->ReadLE16());
    if (cre)
        cre->ReadVersion(stream, this);
    return cre;
}

void TestResMgr::WriteCreatableVersion(crStream* stream, voCreatable* cre) {
    stream->WriteLE16(cre ? cre->ClassIndex() : kNullCreatableIndex);
    if (cre)
        cre->WriteVersion(stream, this);
}

} // namespace test
