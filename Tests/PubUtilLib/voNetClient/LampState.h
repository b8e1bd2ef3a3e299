// The state record of a test object, "Lamp" (an int "count"), as the state
// glue's writer makes it and a game server sends it. The test parses the
// description first:
//   STATEDESC Lamp { VERSION 2  VAR int count[1] }
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/crStream.h"
#include "voNetMessage/voNetMsgObject.h"
#include "voSDL/voStateDataRecord.h"

#include <gtest/gtest.h>

namespace test {

inline constexpr const char* kLampStateDesc =
    "STATEDESC Lamp\n{\n    VERSION 2\n    VAR int count[1]\n}\n";

inline crRef<voNetMsgSDLState> LampState(const voUoid& obj, int count, bool initial) {
    voStateDataRecord rec("Lamp");
    rec.FindVar("count")->Set(count);
    crRAMStream stream;
    rec.WriteStreamHeader(&stream);
    EXPECT_TRUE(rec.Write(&stream, 0.f, voSDL::kDirtyOnly));
    stream.Rewind();
    crRef<voNetMsgSDLState> msg(new voNetMsgSDLState, crStealRef);
    msg->StreamInfo()->CopyStream(&stream);
    msg->ObjectInfo()->SetUoid(obj);
    msg->SetIsInitialState(initial);
    return msg;
}

} // namespace test
