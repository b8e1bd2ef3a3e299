/*
 * Keeps a loop of picking, playing and pausing alive through messages the modifier sends itself.
 * IPlayNextIfMaster hands over to the subclass's IPlayNext, and the wake-up from ISendWakeUp comes
 * back to MsgReceive to start the next round. The sender tells two kinds of message apart: a
 * wake-up carries the modifier's own key and leaves kStopped alone, while a retry carries an empty
 * key and clears it.
 */
#include "vfAnimation/voRandomCommandMod.h"

#include "CoreLib/crStream.h"
#include "vnMessage/voMessage.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voMessage/voAnimCmdMsg.h"

#include <cmath>
#include <cstdlib>

namespace {

float RandFraction() {
    return static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX);
}

// The wake-up and retry messages: a continue command to the modifier
// itself, held by the dispatcher until the given system time.
void SendContinue(const voKey& self, const voKey& sender, double when) {
    auto* msg = new voAnimCmdMsg(sender, self, &when);
    msg->SetCmd(voAnimCmdMsg::kContinue);
    msg->Send();
}

} // namespace

voRandomCommandMod::voRandomCommandMod() : fRandom(RandFraction) {}

void voRandomCommandMod::SetRandomSource(std::function<float()> source) {
    // Calling an empty std::function throws, so a null source is replaced here and IRandom needs
    // no test.
    fRandom = source ? std::move(source) : std::function<float()>(RandFraction);
}

// Cancels nothing: a wake-up already under way still arrives, and IPlayNextIfMaster then declines
// to play.
void voRandomCommandMod::IStop() {
    fState |= kStopped;
}

void voRandomCommandMod::IPlayNextIfMaster() {
    if (!fTarget) {
        IRetry(2.f);
        return;
    }
    if (fTarget->IsLocallyOwned() == voSynchedObject::kYes && !IsStopped())
        IPlayNext();
}

float voRandomCommandMod::IGetDelay(float len) {
    const float r = IRandom();
    // With delays 2 to 6 and a fraction of 0.5 the pause is 4 s; kDelayFromEnd after a 3 s command
    // makes it 7 s.
    float d = fMinDelay + (fMaxDelay - fMinDelay) * r;
    if (fMode & kDelayFromEnd)
        d += len;
    // A negative pause becomes a remainder of the length: both delays at -2 and a length of 5
    // without kDelayFromEnd give fmod(5, 2) = 1 s.
    if (d < 0.f)
        d = std::fmod(len, -d);
    return d;
}

void voRandomCommandMod::IRetry(float secs) {
    // MsgReceive acts on a continue command from another sender only while kStopped is set, so the
    // retry has to stop first.
    IStop();
    SendContinue(GetKey(), voKey(), crTimer::GetSysSeconds() + secs);
}

void voRandomCommandMod::ISendWakeUp(float len) {
    SendContinue(GetKey(), GetKey(), crTimer::GetSysSeconds() + IGetDelay(len));
}

int voRandomCommandMod::ISelectNext(int n) {
    if (fMode & kSequential) {
        int i = fCurrent + 1;
        if (i >= n) {
            if (fMode & kOneCycle) {
                // Back to -1, so that a restart begins again at command 0.
                fCurrent = -1;
                fState |= kStopped;
                return -1;
            }
            i = 0;
        }
        fCurrent = i;
        return i;
    }

    const float r = IRandom();
    auto countFree = [&] {
        int c = 0;
        for (int i = 0; i < n; ++i)
            c += fExcluded.IsBitSet(static_cast<uint32_t>(i)) ? 0 : 1;
        return c;
    };
    int c = n;
    if (fCurrent >= 0) {
        if (fMode & kCoverall) {
            // In this mode the set grows from call to call: with n = 3 and picks 2, 0, 1, the
            // fourth call finds nothing free.
            fExcluded.SetBit(static_cast<uint32_t>(fCurrent));
            c = countFree();
            if (c == 0) {
                // A full cycle is done.
                fExcluded.Clear();
                if (fMode & kNoRepeats) {
                    fExcluded.SetBit(static_cast<uint32_t>(fCurrent));
                    if (fMode & kOneCycle) {
                        fState |= kStopped;
                        return -1;
                    }
                    c = n >= 2 ? n - 1 : 0;
                } else if (fMode & kOneCycle) {
                    fState |= kStopped;
                    return -1;
                } else {
                    c = n;
                }
            }
        } else {
            // Here the set is rebuilt on each call from the end times; a command without an entry
            // counts as free.
            fExcluded.Clear();
            const double now = crTimer::GetSysSeconds();
            for (int i = 0; i < n && i < static_cast<int>(fEndTimes.size()); ++i) {
                if (fEndTimes[static_cast<size_t>(i)] > now)
                    fExcluded.SetBit(static_cast<uint32_t>(i));
            }
            if (fMode & kNoRepeats)
                fExcluded.SetBit(static_cast<uint32_t>(fCurrent));
            c = countFree();
        }
    }

    if (c <= 0) {
        fState |= kStopped;
        return -1;
    }
    // The 0.001 keeps k below c when the fraction is exactly 1: for c = 3, 2.999 truncates to 2.
    const int k = static_cast<int>(r * (static_cast<float>(c) - 0.001f));
    int pick = 0;
    // Turns k into the index of the k-th free command: with n = 4, command 1 excluded and k = 1,
    // the pick is 2.
    for (int i = 0, seen = 0; i < n; ++i) {
        if (fExcluded.IsBitSet(static_cast<uint32_t>(i)))
            continue;
        if (seen++ == k) {
            pick = i;
            break;
        }
    }
    fCurrent = pick;
    return pick;
}

bool voRandomCommandMod::MsgReceive(voMessage* msg) {
    voAnimCmdMsg* cmd = voAnimCmdMsg::ConvertNoRef(msg);
    if (!cmd)
        return voModifier::MsgReceive(msg);

    if (GetKey() && cmd->GetSender() == GetKey()) {
        // Only this client's own timed wake-up plays the next command; one
        // that arrives from another client, claiming this sender, is dropped.
        if (!cmd->HasBCastFlag(voMessage::kNetNonLocal) &&
            !cmd->HasBCastFlag(voMessage::kNetCreatedRemotely))
            IPlayNextIfMaster();
        return true;
    }
    if (cmd->Cmd(voAnimCmdMsg::kContinue) && IsStopped()) {
        fState &= static_cast<uint8_t>(~kStopped);
        IPlayNextIfMaster();
    }
    if (cmd->Cmd(voAnimCmdMsg::kStop))
        IStop();
    if (cmd->Cmd(voAnimCmdMsg::kToggleState)) {
        if (IsStopped()) {
            fState &= static_cast<uint8_t>(~kStopped);
            IPlayNextIfMaster();
        } else {
            IStop();
        }
    }
    return true;
}

void voRandomCommandMod::Read(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Read(stream, mgr);
    fMode = stream->ReadByte();
    fState = stream->ReadByte();
    fMinDelay = stream->ReadLEFloat();
    fMaxDelay = stream->ReadLEFloat();
    fCurrent = -1;
    fExcluded.Clear();
    // IRetry sets kStopped, so a modifier read as running counts as stopped until its message
    // arrives.
    if (!IsStopped())
        IRetry(0.f);
}

void voRandomCommandMod::Write(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Write(stream, mgr);
    stream->WriteByte(fMode);
    stream->WriteByte(fState);
    stream->WriteLEFloat(fMinDelay);
    stream->WriteLEFloat(fMaxDelay);
}
