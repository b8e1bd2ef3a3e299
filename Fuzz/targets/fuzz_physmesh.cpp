// Mesh streams of physical records: a hull or a triangle mesh, chosen by the
// first byte. A stream that reads is written back as plain lists and read
// again, which must give the same shape.
#include "FuzzSupport.h"

#include "voPhysX/voPXCooking.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    auto stream = fuzz::StreamOf(data + 1, size - 1);
    std::vector<uint32_t> idx, idx2;
    std::vector<crPoint3> verts, verts2;
    try {
        if (data[0] & 1)
            voPXCooking::ReadTriMesh26(stream.get(), idx, verts);
        else
            voPXCooking::ReadConvexHull26(stream.get(), verts);
    } catch (const voPXCookingException&) {
        return 0;
    }
    crRAMStream out;
    voPXCooking::WriteTriMesh(&out, idx, verts);
    out.Rewind();
    voPXCooking::ReadTriMesh26(&out, idx2, verts2);
    if (idx2 != idx || verts2.size() != verts.size())
        std::abort();
    return 0;
}
