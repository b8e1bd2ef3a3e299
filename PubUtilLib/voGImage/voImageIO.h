// voImageIO: the file helper that the image writers share.
//
// WriteFileReplacing writes a whole image file beside its target and renames
// it over the target only when every byte was written, so a failed write
// never leaves a broken file where a good one was. (The image readers bound
// what a record or file announces with the engine's checked reader,
// crCheckedReader.)
#pragma once

#include "CoreLib/voFileName.h"

#include <functional>

class crStream;

namespace voImageIO {

// Runs writer on a fresh temporary file beside target and replaces target
// with it when the writer and the file's closing both succeed; false
// otherwise, with target as it was.
bool WriteFileReplacing(const voFileName& target, const std::function<bool(crStream*)>& writer);

} // namespace voImageIO
