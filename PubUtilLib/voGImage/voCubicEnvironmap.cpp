/*
 * Totals, reads and writes the six faces in array order, so both directions of the record agree:
 * map header first, then the faces.
 */
#include "voGImage/voCubicEnvironmap.h"

voCubicEnvironmap::voCubicEnvironmap() {
    // crStealRef takes over the reference that new gives, so it is not counted twice.
    for (auto& face : fFaces)
        face = crRef<voMipmap>(new voMipmap, crStealRef);
}

voCubicEnvironmap::~voCubicEnvironmap() = default;

uint32_t voCubicEnvironmap::GetTotalSize() const {
    uint32_t total = 0;
    for (const auto& face : fFaces)
        total += face->GetTotalSize();
    return total;
}

uint32_t voCubicEnvironmap::Read(crStream* stream) {
    uint32_t count = voBitmap::Read(stream);
    for (auto& face : fFaces)
        count += face->Read(stream);
    fInitialized = true;
    return count;
}

uint32_t voCubicEnvironmap::Write(crStream* stream) {
    uint32_t count = voBitmap::Write(stream);
    for (auto& face : fFaces)
        count += face->Write(stream);
    return count;
}
