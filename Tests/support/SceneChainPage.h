// A page of scene objects hung one below the other, for the tests and the
// benchmark of deep hierarchies read from a page. Each object has a
// coordinate interface whose one child is the next object. The page is
// written by the engine's page writer; its coordinate interfaces write
// their records themselves (ChainCoord), since a chain past the hierarchy's
// depth bound cannot be built in memory: the links are refused.
#pragma once

#include "CoreLib/stFormat.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voResMgr/voPageWriter.h"
#include "voResMgr/voResManager.h"

#include <string>
#include <vector>

namespace test {

// A coordinate interface whose record names one child object by key,
// whatever it holds in memory. Written under the coordinate interface's own
// class, so the page reads back as plain coordinate interfaces.
class ChainCoord : public voCoordinateInterface {
public:
    void Write(crStream* stream, crResMgr* mgr) override {
        voObjInterface::Write(stream, mgr);
        fLocalToParent.Write(stream);
        fParentToLocal.Write(stream);
        fLocalToWorld.Write(stream);
        fWorldToLocal.Write(stream);
        stream->WriteLE32(fChild ? 1 : 0);
        if (fChild)
            mgr->WriteKey(stream, fChild);
    }
    voKey fChild;
};

inline ST::string ChainName(int i) {
    return ST::format("Link{}", i);
}

// Writes the page of `count` linked objects at loc with the manager, as the
// file at path, then unloads what it made. The objects are written in chain
// order, the top first; with deepestFirst, the bottom first.
inline bool WriteSceneChain(voResManager* mgr, const voLocation& loc, const std::string& path,
                            int count, bool deepestFirst) {
    if (!mgr->CreatePage(loc, "ChainAge", "Chain"))
        return false;
    std::vector<voKey> objects, coords;
    std::vector<ChainCoord*> links;
    for (int i = 0; i < count; ++i) {
        auto* so = new voSceneObject;
        objects.push_back(mgr->NewKey(ChainName(i), so, loc));
        auto* ci = new ChainCoord;
        coords.push_back(mgr->NewKey(ChainName(i) + "Coord", ci, loc));
        links.push_back(ci);
        mgr->AddViaNotify(
            coords.back(),
            new voObjRefMsg(objects.back(), voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface),
            voRefFlags::kActiveRef);
    }
    for (int i = 0; i + 1 < count; ++i)
        links[size_t(i)]->fChild = objects[size_t(i) + 1];
    voPageInfo info;
    info.SetLocation(loc);
    info.SetAge("ChainAge");
    info.SetPage("Chain");
    voPageWriter writer(mgr, info);
    for (int n = 0; n < count; ++n) {
        const size_t i = size_t(deepestFirst ? count - 1 - n : n);
        writer.AddObject(objects[i]);
        writer.AddObject(coords[i]);
    }
    const bool written = writer.WriteFile(path.c_str());
    for (ChainCoord* link : links)
        link->fChild = voKey();
    for (const voKey& key : objects)
        mgr->Unload(key);
    for (const voKey& key : coords)
        if (key->ObjectIsLoaded())
            mgr->Unload(key);
    return written;
}

// Reads every object of the page written at path, in the order it was
// written; the keys of the scene objects, top first.
inline std::vector<voKey> ReadSceneChain(voResManager* mgr, const voLocation& loc,
                                         const std::string& path, int count, bool deepestFirst) {
    mgr->AddSinglePage(path.c_str());
    std::vector<voKey> keys;
    keys.resize(size_t(count));
    for (int n = 0; n < count; ++n) {
        const int i = deepestFirst ? count - 1 - n : n;
        const voKey key = mgr->FindKey(voUoid(loc, voSceneObject::Index(), ChainName(i)));
        if (key && key->VerifyLoaded())
            keys[size_t(i)] = key;
    }
    return keys;
}

// Unloads every object of the chain's page, as a page going away does.
inline void UnloadSceneChain(voResManager* mgr, const voLocation& loc, int count) {
    for (int i = 0; i < count; ++i) {
        for (const voUoid& uoid :
             {voUoid(loc, voSceneObject::Index(), ChainName(i)),
              voUoid(loc, voCoordinateInterface::Index(), ChainName(i) + "Coord")}) {
            const voKey key = mgr->FindKey(uoid);
            if (key && key->ObjectIsLoaded())
                mgr->Unload(key);
        }
    }
}

} // namespace test
