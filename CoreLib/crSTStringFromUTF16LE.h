// crSTStringFromUTF16LE: text from little-endian UTF-16 data.
//
// Protocol fields and vault node fields carry text as UTF-16 code units in
// little-endian order, often at addresses with no particular alignment; this
// reads them byte by byte and converts them with the string library's checks:
// with check_validity an incomplete surrogate pair raises its unicode error,
// with substitute_invalid it reads as U+FFFD (for readers on threads where
// nothing may throw).
#pragma once

#include "CoreLib/stString.h"

#include <cstddef>

ST::string crSTStringFromUTF16LE(const void* data, size_t count,
                                 ST::utf_validation_t validation = ST::check_validity);
