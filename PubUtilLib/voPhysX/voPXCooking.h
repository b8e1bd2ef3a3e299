// voPXCooking: readers of the mesh streams that carry hull and triangle-mesh
// shapes in physical records.
//
// Two kinds exist: plain lists ("CRP" 0x01: counts, vertices, indices) and
// the cooked streams of an older physics library ("NXS" 0x01), of which only
// the vertices (and, for meshes, the triangles) are kept; the rest of a
// cooked stream (search structures of that library) is checked where it has
// a tag or version and otherwise skipped.
//
// Mesh streams come from pages, so every count is checked against the bytes
// left before anything is sized by it, and the products of counts (3 indices
// per triangle, 12 bytes per vertex) are never formed in 32 bits. A stream
// that is bad or cut short throws voPXCookingException; nothing else is
// thrown by these readers. Stateless; any thread.
#pragma once

#include "CoreLib/crGeometry3.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class crStream;

class voPXCookingException : public std::runtime_error {
public:
    explicit voPXCookingException(const std::string& what) : std::runtime_error(what) {}
};

namespace voPXCooking {

// The stream magics, compared as little-endian words.
constexpr uint32_t kPlainMagic = 0x01505243;  // 'C' 'R' 'P' 0x01
constexpr uint32_t kCookedMagic = 0x0153584E; // 'N' 'X' 'S' 0x01

// Reading. Each reads the magic itself.
// True for a cooked stream, false for plain lists; throws for anything else.
bool IsCooked(crStream* stream);
// The points of a hull stream.
void ReadConvexHull26(crStream* stream, std::vector<crPoint3>& verts);
// The triangles (three indices each, checked against the vertex count) and
// vertices of a triangle mesh stream.
void ReadTriMesh26(crStream* stream, std::vector<uint32_t>& idx, std::vector<crPoint3>& verts);

// Helpers of the cooked readers.
// A list of count indices stored in the smallest width that holds the
// maximum word in front of it.
void ISkipMaxDependantList(crStream* stream, uint32_t count);
// The block that closes every cooked shape.
void IReadSuffix(crStream* stream);

// Writing: plain lists, the form this engine stores.
void WriteConvexHull(crStream* stream, const std::vector<crPoint3>& verts);
void WriteTriMesh(crStream* stream, const std::vector<uint32_t>& idx,
                  const std::vector<crPoint3>& verts);

} // namespace voPXCooking
