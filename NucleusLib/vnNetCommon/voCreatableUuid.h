// voCreatableUuid: a UUID as a creatable, so that an identifier can travel
// wherever a creatable can. Nil when made. Its record is the UUID's 16 bytes
// as they are held.
#pragma once

#include "vnUUID/voUUID.h"
#include "voCreatable.h"

class voCreatableUuid : public voCreatable, public voUUID {
    VO_CREATABLE(voCreatableUuid, voCreatable)
public:
    voCreatableUuid() = default;
    explicit voCreatableUuid(const voUUID& uuid) : voUUID(uuid) {}

    // A record shorter than 16 bytes is refused with a log line; the UUID
    // then stays as it was.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};
