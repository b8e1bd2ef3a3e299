// crNestingGuard: bounds the depth of a recursive reader of outside data.
//
// Records that hold records of their own kind (volumes made of volumes,
// argument lists inside argument lists, state records inside state records)
// are read by recursion, so a record nested deep enough would exhaust the
// stack long before its bytes run out. Each such reader keeps one
// crNestingDepth (thread_local, so readers on other threads keep their own
// count) and opens a guard on entry. Once any level goes past the bound the
// whole outermost record is spoilt: every enclosing level sees TooDeep()
// and stops, and the flag clears when the outermost guard closes. The
// level that first finds itself too deep writes the refusal line; the
// guard itself neither logs nor throws.
#pragma once

struct crNestingDepth {
    int fDepth = 0;        // guards open now
    bool fTooDeep = false; // a level went past the bound in this outermost read
};

class crNestingGuard {
public:
    crNestingGuard(crNestingDepth& depth, int maxDepth) : fDepth(depth) {
        if (++fDepth.fDepth > maxDepth) {
            fDepth.fTooDeep = true;
            fFirst = true;
        }
    }
    ~crNestingGuard() {
        if (--fDepth.fDepth == 0)
            fDepth.fTooDeep = false;
    }
    crNestingGuard(const crNestingGuard&) = delete;
    crNestingGuard& operator=(const crNestingGuard&) = delete;

    // True once this or a deeper level went past the bound.
    bool TooDeep() const { return fDepth.fTooDeep; }
    // True only at the level that went past the bound (the one to log).
    bool IsTooDeepHere() const { return fFirst; }

private:
    crNestingDepth& fDepth; // the reader's own count
    bool fFirst = false;    // this guard went past the bound
};
