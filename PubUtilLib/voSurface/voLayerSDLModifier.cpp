/*
 * Copies a layer animation's state into a record and applies a received record to the layer. Both
 * directions look variables up by name and skip those the record lacks. The channel data is a bare
 * run of bytes without tags, so writer and reader walk the channels in the same order (preshade,
 * runtime, ambient, opacity) and must own the same ones for the bytes to match. Reading checks for
 * finite values before its first write to the layer, so a refused record changes nothing.
 */
#include "voSurface/voLayerSDLModifier.h"

#include "voNetApp.h"
#include "voSDL/voSDStateVariable.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voSDL/voStateDataRecord.h"
#include "voSurface/voLayerAnimation.h"

#include <vector>

namespace {

using Names = LayerSDLVarNames;

constexpr int kTransformEntries = 16;

// A colour component or opacity as carried: times 255, truncated.
uint8_t ToByte(float value) {
    const float scaled = value * 255.f;
    // Written as a negation so that a NaN, which fails every ordered comparison, gives 0 instead
    // of reaching the cast. For example, 0.5 scales to 127.5 and gives 127, while 1.2 scales to
    // about 306 and gives 255.
    if (!(scaled > 0.f))
        return 0;
    return scaled >= 255.f ? 255 : static_cast<uint8_t>(scaled);
}

// The first record of the "atc" variable, made when the list is empty.
voStateDataRecord* ATCRecord(voStateDataRecord* rec) {
    voSDStateVariable* atc = rec->FindSDVar(Names::kStrAtc);
    if (!atc)
        return nullptr;
    if (atc->GetCount() < 1)
        atc->Resize(1);
    return atc->GetStateDataRecord(0);
}

} // namespace

voKey voLayerSDLModifier::GetStateOwnerKey() const {
    return fLayerAnimation ? fLayerAnimation->GetKey() : voKey();
}

void voLayerSDLModifier::IPutCurrentStateIn(voStateDataRecord* dst) {
    voLayerAnimation* layer = fLayerAnimation;
    if (!layer || !dst)
        return;

    if (voStateDataRecord* atc = ATCRecord(dst))
        IPutATC(atc, &layer->fTimeConvert);

    // The channel mask travels as a signed int; the reader's cast back to uint32_t restores the
    // same bits.
    if (voSimpleStateVariable* pass = dst->FindVar(Names::kStrPassThruChannels))
        pass->Set(static_cast<int>(layer->fPassThruChannels));

    if (voSimpleStateVariable* xfm = dst->FindVar(Names::kStrTransform)) {
        // Without an owned transform the variable is emptied. The reader wants exactly 16 entries,
        // so it then keeps the transform it has.
        const bool has = layer->fTransform && layer->OwnChannel(voLayerInterface::kTransform);
        const int count = has ? kTransformEntries : 0;
        if (xfm->GetCount() != count)
            xfm->Alloc(count);
        for (int i = 0; i < count; ++i)
            xfm->Set(layer->fTransform->fMap[i / 4][i % 4], i);
    }

    if (voSimpleStateVariable* data = dst->FindVar(Names::kStrChannelData)) {
        std::vector<uint8_t> bytes;
        auto colour = [&](const crColorRGBA* col, uint32_t chan) {
            // A channel that is absent or not owned adds no bytes. With only the runtime colour
            // and the opacity owned, the data is 4 bytes long: red, green, blue, opacity.
            if (col && layer->OwnChannel(chan)) {
                bytes.push_back(ToByte(col->r));
                bytes.push_back(ToByte(col->g));
                bytes.push_back(ToByte(col->b));
            }
        };
        colour(layer->fPreshadeColor, voLayerInterface::kPreshadeColor);
        colour(layer->fRuntimeColor, voLayerInterface::kRuntimeColor);
        colour(layer->fAmbientColor, voLayerInterface::kAmbientColor);
        if (layer->fOpacity && layer->OwnChannel(voLayerInterface::kOpacity))
            bytes.push_back(ToByte(*layer->fOpacity));

        const int count = static_cast<int>(bytes.size());
        if (data->GetCount() != count)
            data->Alloc(count);
        for (int i = 0; i < count; ++i)
            data->Set(bytes[static_cast<size_t>(i)], i);
    }
}

void voLayerSDLModifier::ISetCurrentStateFrom(const voStateDataRecord* src) {
    voLayerAnimation* layer = fLayerAnimation;
    if (!layer || !src)
        return;

    const voSDStateVariable* atcVar = src->FindSDVar(Names::kStrAtc);
    const voStateDataRecord* atc = atcVar ? atcVar->GetStateDataRecord(0) : nullptr;
    // A time or transform that is not finite would spread through every
    // later evaluation of the layer; the record is refused whole.
    if (!IAllFinite(src) || (atc && !IAllFinite(atc))) {
        voNetApp::StaticDebugMsg(
            ST::format("Layer state for {} ignored: a time, speed or transform is not finite",
                       layer->GetKeyName()));
        return;
    }

    if (atc)
        ISetCurrentATC(atc, &layer->fTimeConvert);

    if (const voSimpleStateVariable* pass = src->FindVar(Names::kStrPassThruChannels)) {
        int value = 0;
        if (pass->IsUsed() && pass->Get(&value))
            layer->fPassThruChannels = static_cast<uint32_t>(value);
    }

    const voSimpleStateVariable* xfm = src->FindVar(Names::kStrTransform);
    if (xfm && xfm->IsUsed() && xfm->GetCount() == kTransformEntries && layer->fTransform) {
        crMatrix44 m;
        bool complete = true;
        // Entries run row by row, as they were written: entry 7 is row 1, column 3. The loop stops
        // at the first entry that cannot be read.
        for (int i = 0; i < kTransformEntries && complete; ++i)
            complete = xfm->Get(&m.fMap[i / 4][i % 4], i);
        // The entries were gathered in a local matrix, so a failed read leaves the layer's
        // transform whole rather than half replaced.
        if (complete) {
            m.NotIdentity();
            *layer->fTransform = m;
        }
    }

    const voSimpleStateVariable* data = src->FindVar(Names::kStrChannelData);
    if (data && data->IsUsed()) {
        int next = 0;
        auto byteAt = [&](float* out) {
            uint8_t b = 0;
            if (next < data->GetCount() && data->Get(&b, next))
                *out = b / 255.f;
            // Advances even when nothing was read, so a missing byte leaves its component as it
            // was without shifting the ones after it.
            ++next;
        };
        auto colour = [&](crColorRGBA* col, uint32_t chan) {
            if (col && layer->OwnChannel(chan)) {
                byteAt(&col->r);
                byteAt(&col->g);
                byteAt(&col->b);
            }
        };
        colour(layer->fPreshadeColor, voLayerInterface::kPreshadeColor);
        colour(layer->fRuntimeColor, voLayerInterface::kRuntimeColor);
        colour(layer->fAmbientColor, voLayerInterface::kAmbientColor);
        if (layer->fOpacity && layer->OwnChannel(voLayerInterface::kOpacity))
            byteAt(layer->fOpacity);
    }

    // Reached even when the record held none of the variables; only the early returns above leave
    // the layer's time alone.
    layer->fCurrentTime = -1.f;
}
