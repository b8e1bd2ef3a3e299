// The core exception family.
//
// crException carries an error kind and one value that goes with it; its
// text, fixed at construction, is "<enumerator name> (<value>)" cut to 63
// characters, so what() never allocates and is safe to call while unwinding.
// crBadParamException is the one member the engine throws (image parameters
// that cannot be read or written).
#pragma once

#include <cstdint>
#include <exception>

enum crErrorEnum {
    kNo_crError,
    kNilParam_crError,
    kBadParam_crError,
    kInternal_crError,
    kOS_crError,
    crErrorEnum_MAX
};

class crException : public std::exception {
public:
    explicit crException(crErrorEnum error, int64_t param = 0) noexcept;
    ~crException() override;

    const char* what() const noexcept override { return fWhat; }

    crErrorEnum fError; // kind of failure
    int64_t fParam;     // value that goes with the failure
    char fWhat[64];     // "%s (%ld)" of the enumerator name and fParam
};

class crBadParamException : public crException {
public:
    crBadParamException() noexcept : crException(kBadParam_crError, 0) {}
};
