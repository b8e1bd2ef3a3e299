// voImageIO: the stream and file helpers that the image readers and writers
// share.
//
// HasBytesLeft is the one bound every image reader checks before it reads or
// allocates what a record or file announces. WriteFileReplacing writes a
// whole image file beside its target and renames it over the target only
// when every byte was written, so a failed write never leaves a broken file
// where a good one was.
#pragma once

#include "CoreLib/voFileName.h"

#include <cstdint>
#include <functional>

class crStream;

namespace voImageIO {

// True when at least count bytes remain after the stream's position.
bool HasBytesLeft(crStream* stream, uint64_t count);

// Runs writer on a fresh temporary file beside target and replaces target
// with it when the writer and the file's closing both succeed; false
// otherwise, with target as it was.
bool WriteFileReplacing(const voFileName& target, const std::function<bool(crStream*)>& writer);

} // namespace voImageIO
