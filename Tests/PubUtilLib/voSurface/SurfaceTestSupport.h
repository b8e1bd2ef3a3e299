// Shared pieces of the surface tests: the fixture (a fresh test resource
// manager per test), record bytes with keys, and small helpers to make keyed
// layers and materials the way a page load makes them.
#pragma once

#include "CoreLib/crStream.h"
#include "support/RecordBytes.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"

#include <gtest/gtest.h>

#include <vector>

namespace surfacetest {

// Expected record bytes; keys through the manager's key writer.
class Rec : public test::BasicKeyedBytes<Rec> {
public:
    using BasicKeyedBytes::BasicKeyedBytes;
    // The synchronised-object record with no flags.
    Rec& Synched(const voKey& key) { return Key(key).U32(0); }
    Rec& Matrix() { return U8(0); } // the identity
    Rec& Color(float r, float g, float b, float a) { return F32(r).F32(g).F32(b).F32(a); }
};

class SurfaceFixture : public test::TestResMgrFixture {
protected:
    // The bytes an object writes.
    std::vector<uint8_t> Record(voCreatable* obj) {
        crRAMStream s;
        obj->Write(&s, fMgr);
        return test::StreamBytes(s);
    }
    // A loaded object of class T on a new key named `name`.
    template <class T>
    T* Make(const char* name) {
        return fMgr->AddLoaded<T>(name);
    }
    // The object of class T read from `bytes` as a page load reads it into
    // the key the record names (null when it could not be made).
    template <class T>
    T* LoadFrom(const voKey& key, const std::vector<uint8_t>& bytes) {
        fMgr->SetRecord(key, bytes, test::TestResMgr::FactoryMaker(T::Index()));
        if (!fMgr->Load(key))
            return nullptr;
        return T::ConvertNoRef(key->ObjectIsLoaded());
    }
    // A plain layer with the defaults, loaded on a key.
    voLayer* MakeLayer(const char* name) {
        voLayer* layer = Make<voLayer>(name);
        layer->InitToDefault();
        return layer;
    }
};

} // namespace surfacetest
