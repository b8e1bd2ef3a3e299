/*
 * Writes and reads two messages about the local avatar: one pairs an unload flag with the avatar's
 * id, the other carries two region bit vectors. Both put the message header first and their own
 * fields after it in a fixed, untagged order, so each peek must mirror its poke. A failed peek
 * gives 0 and may leave some fields already replaced.
 */
#include "voNetMessage/voNetMsgPlayerPage.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "voNetMessage/voNetMsgHelpers.h"

// ===========================================================================
// voNetMsgPlayerPage

int voNetMsgPlayerPage::IPokeBuffer(crStream* stream, uint32_t peekOptions) {
    voNetMessage::IPokeBuffer(stream, peekOptions);
    stream->WriteBool(fUnload);
    fUoid.Write(stream);
    return static_cast<int>(stream->GetPosition());
}

int voNetMsgPlayerPage::IPeekBuffer(crStream* stream, uint32_t peekOptions) {
    if (!voNetMessage::IPeekBuffer(stream, peekOptions))
        return 0;
    crCheckedReader in(stream);
    uint8_t unload = 0;
    // The checked reader and ReadUoid work on the same stream, so the id is read from just after
    // the flag byte. A refused id may leave fUoid partly read.
    if (!in.Byte(&unload) || !voNetMsgObjectHelper::ReadUoid(stream, &fUoid))
        return IRefuse("the avatar page record is cut short or its name is not text");
    // Set only once the id has been read, so a refused record leaves the flag as it was.
    fUnload = unload != 0;
    return static_cast<int>(stream->GetPosition());
}

// ===========================================================================
// voNetMsgRelevanceRegions

int voNetMsgRelevanceRegions::IPokeBuffer(crStream* stream, uint32_t peekOptions) {
    voNetMessage::IPokeBuffer(stream, peekOptions);
    // Nothing marks which vector is which; swapping these two writes without swapping the reads
    // would exchange the sets unnoticed.
    fRegionsICareAbout.Write(stream);
    fRegionsImIn.Write(stream);
    return static_cast<int>(stream->GetPosition());
}

int voNetMsgRelevanceRegions::IPeekBuffer(crStream* stream, uint32_t peekOptions) {
    if (!voNetMessage::IPeekBuffer(stream, peekOptions))
        return 0;
    // Each vector's word count is checked against the bytes left before its
    // words are allocated; a missing count word is caught here first.
    if (crCheckedReader(stream).Left() < 4 || !fRegionsICareAbout.Read(stream) ||
        crCheckedReader(stream).Left() < 4 || !fRegionsImIn.Read(stream))
        return IRefuse("a region vector is longer than the record");
    return static_cast<int>(stream->GetPosition());
}

ST::string voNetMsgRelevanceRegions::AsString() const {
    // Gives the words in index order, each followed by a space; a vector without words gives empty
    // text.
    const auto words = [](const crBitVector& bits) {
        ST::string text;
        for (uint32_t i = 0; i < bits.GetNumBitVectors(); ++i)
            text += ST::format("{#x} ", bits.GetBitVector(i));
        return text;
    };
    // The text names the regions the avatar is in first, the reverse of the wire order.
    return ST::format("rgnsImIn:{}, rgnsICareAbout:{}, {}", words(fRegionsImIn),
                      words(fRegionsICareAbout), voNetMessage::AsString());
}
