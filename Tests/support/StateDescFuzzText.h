// State descriptions with every variable type, fixed and variable counts and
// two levels of nesting: the test of damaged state records and the state-
// record fuzz target read records against the same descriptions.
#pragma once

namespace test {

inline constexpr const char* kStateDescFuzzText = R"(
STATEDESC FuzzLeaf { VERSION 1 VAR int n[1] VAR string32 s[1] VAR short list[] }
STATEDESC FuzzMid { VERSION 1 VAR $FuzzLeaf fixed[3] VAR $FuzzLeaf more[] VAR ageTimeOfDay tods[] }
STATEDESC Fuzz
{
    VERSION 1
    VAR int          i[2]   DEFAULT=1
    VAR float        f[1]
    VAR bool         b[3]
    VAR string32     s[1]
    VAR voKey        k[1]
    VAR creatable    c[2]
    VAR double       d[1]
    VAR time         t[1]
    VAR byte         by[1]
    VAR short        sh[1]
    VAR ageTimeOfDay tod[1]
    VAR rgba8        col[1]
    VAR quaternion   q[1]
    VAR int          list[]
    VAR string32     names[]
    VAR $FuzzLeaf    leaf[2]
    VAR $FuzzLeaf    leaves[]
    VAR $FuzzMid     mids[]
}
)";

} // namespace test
