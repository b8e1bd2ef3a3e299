// Python code calling the value classes: colours, points, vectors and
// matrices, their results, the errors scripts see and the doc texts.
#include "support/ScriptPacks/ScriptPacks.h"
#include "vfPython/pyColor.h"
#include "vfPython/pyGeometry3.h"
#include "vfPython/pyGlue.h"
#include "vfPython/pyMatrix44.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Evaluates Python expressions against the script value classes and compares the text of each
// result, or of the error raised, with an expected string. The fixture starts the script engine
// and defines short Python helpers before each test, and the tables then use those helpers to turn
// objects into plain tuples. Check walks a table in order and reports a mismatch without stopping.
// One test skips the interpreter's syntax and calls the C++ New, Check and ConvertFrom functions
// directly, including the error they leave when given the wrong object.
struct Case {
    // Must be a single expression, as it is evaluated for its value. Where a method has to run
    // first, a lambda builds a tuple, whose elements Python evaluates left to right: (c.blue(),
    // C(c))[1] changes the colour, then keeps only the components read afterwards.
    const char* fExpression;
    // Text of the value as str() would give it: a bare string has no quotes (SubColor), while
    // strings inside a tuple or list keep theirs. An exception is expected as its type name, a
    // colon and the message, so rewording a message in the classes breaks the matching case.
    const char* fResult;
};

// Holds no data of its own. What the tables share is the set of Python names SetUp defines, so a
// helper renamed there must be renamed in every expression that uses it.
class ValueClassTest : public testing::Test {
protected:
    // Both steps are fatal assertions: if the engine does not start or the helper script does not
    // run, gtest skips the test body, instead of failing each case for want of a helper. The
    // engine has to come first because the script runs in it.
    void SetUp() override {
        // Rot, Trans, Data and Normalized exist because the methods they wrap change an object in
        // place; returning that object lets the call sit inside a larger expression. Rounding
        // matters for turns by 1.5707964: the cosine comes out near -0.00000004, round() makes
        // that -0.0, and adding 0.0 gives the 0.0 the tables expect. C does not round, so colour
        // components are compared exactly.
        ASSERT_TRUE(test::StartScriptEngine());
        // C, P and D give the components of a colour, a point or vector and
        // a matrix; R rounds away single-precision noise (and -0.0); F is
        // the 32-bit float nearest to a decimal.
        ASSERT_TRUE(test::RunScript(
            "from Vosmar import *\n"
            "import math, struct\n"
            "def C(c): return (c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha())\n"
            "def R(x): return round(x, 5) + 0.0\n"
            "def P(p): return (R(p.getX()), R(p.getY()), R(p.getZ()))\n"
            "def D(m): return tuple(tuple(R(x) for x in row) for row in m.getData())\n"
            "def F(x): return struct.unpack('f', struct.pack('f', x))[0]\n"
            "class SubVector(vtVector3): pass\n"
            "class SubColor(vtColor): pass\n"
            "def Rot(axis, rad):\n"
            "    m = vtMatrix44()\n"
            "    m.makeRotateMat(axis, rad)\n"
            "    return m\n"
            "def Trans(x, y, z):\n"
            "    m = vtMatrix44()\n"
            "    m.makeTranslateMat(vtVector3(x, y, z))\n"
            "    return m\n"
            "def Data(rows):\n"
            "    m = vtMatrix44()\n"
            "    m.setData(rows)\n"
            "    return m\n"
            "def Normalized(v):\n"
            "    v.normalize()\n"
            "    return v\n"));
    }
    // Uses EXPECT, so one wrong result does not hide the cases after it, and streams the
    // expression into the message because all failures would otherwise point at the same line. The
    // list is only read during the call, and its strings are literals, so nothing needs copying.
    static void Check(std::initializer_list<Case> cases) {
        for (const Case& c : cases)
            EXPECT_EQ(test::EvalScript(c.fExpression), c.fResult) << c.fExpression;
    }
};

TEST_F(ValueClassTest, Colours) {
    // Values such as 0.5 are exact in single precision and can be written as they are; 0.65 is
    // stored as about 0.64999998, so it is compared through F. Equality goes by components, not by
    // type, and yields the ints 1 and 0 rather than a bool. None or a number compares as unequal
    // instead of raising, while ordering raises. NaN makes a colour unequal to another built the
    // same way, and colours cannot be dictionary keys.
    Check({
        {"C(vtColor())", "(0.0, 0.0, 0.0, 0.0)"},
        {"C(vtColor(1, 0.5))", "(1.0, 0.5, 0.0, 0.0)"},
        {"C(vtColor(True, alpha=2))", "(1.0, 0.0, 0.0, 2.0)"},
        {"C(vtColor(red=1))", "(1.0, 0.0, 0.0, 0.0)"},
        {"C(vtColor(-1, 3))", "(-1.0, 3.0, 0.0, 0.0)"},
        {"vtColor('x')", "TypeError: __init__ expects four optional floats"},
        {"vtColor(1, green=None)", "TypeError: __init__ expects four optional floats"},
        {"C(vtColor().black())", "(0.0, 0.0, 0.0, 1.0)"},
        {"C(vtColor().brown()) == (F(0.65), F(0.165), F(0.165), 1.0)", "True"},
        {"C(vtColor().navyblue()) == (F(0.137), F(0.137), F(0.557), 1.0)", "True"},
        {"C(vtColor().tan()) == (F(0.858), F(0.576), F(0.439), 1.0)", "True"},
        {"C(vtColor().slateblue()) == (0.0, F(0.495), 1.0, 1.0)", "True"},
        {"(lambda c: (c.brown() is c, c.navyblue() is c))(vtColor())", "(True, True)"},
        {"(lambda c: (c.blue(), C(c))[1])(vtColor(0.3, 0.3, 0.3, 0.3))", "(0.0, 0.0, 1.0, 1.0)"},
        {"type(SubColor().red()).__name__", "SubColor"},
        {"(lambda c: (c.setGreen(7), c.getGreen()))(vtColor())", "(None, 7.0)"},
        {"vtColor().setRed('x')", "TypeError: setRed expects a float"},
        {"vtColor().setAlpha()", "TypeError: setAlpha expects a float"},
        {"(vtColor(1, 2) == vtColor(1, 2), vtColor(1) != vtColor(1), vtColor(1) == vtColor(2))",
         "(1, 0, 0)"},
        {"(vtColor() == None, vtColor() != None, None == vtColor(), vtColor() == 5)",
         "(0, 1, 0, 0)"},
        {"vtColor().red() == SubColor().red()", "1"},
        {"type(vtColor() == vtColor()).__name__", "int"},
        {"vtColor(math.nan) == vtColor(math.nan)", "0"},
        {"vtColor() < vtColor()", "NotImplementedError: invalid comparison for a vtColor object"},
        {"vtColor() >= None", "NotImplementedError: invalid comparison for a vtColor object"},
        {"{vtColor(): 1}", "TypeError: unhashable type: 'Vosmar.vtColor'"},
    });
}

// Points and vectors both carry three floats but do not stand in for each other: distance refuses
// a vtVector3 and add refuses a vtPoint3. Subclasses are accepted, as the SubVector cases show.
// Unlike vtColor, the vtPoint3 constructor does not take its values by keyword: x=1 raises nothing
// and leaves the point at zero.
TEST_F(ValueClassTest, PointsAndVectors) {
    // Setters, zero and normalize change the object, while scale, add, subtract and crossProduct
    // return a new vector; the cases that print v after the call guard that difference.
    // Normalizing (3, 0, 4) divides by its length 5 and gives (0.6, 0, 0.8), and a zero vector
    // stays zero rather than turning into NaN. The dot product case is 4 + 10 + 18 = 32.
    // Multiplying by a number is refused as an operator, so scripts go through scale.
    Check({
        {"P(vtPoint3())", "(0.0, 0.0, 0.0)"},
        {"P(vtPoint3(x=1))", "(0.0, 0.0, 0.0)"},
        {"P(vtPoint3(1, 2))", "(1.0, 2.0, 0.0)"},
        {"vtPoint3('a')", "TypeError: init optionally expects three floats"},
        {"vtVector3(1, 2, 3, 4)", "TypeError: init optionally expects three floats"},
        {"vtPoint3(0, 0, 0).distance(vtPoint3(3, 4, 0))", "5.0"},
        {"vtPoint3(1, 1, 1).distanceSq(vtPoint3(4, 5, 1))", "25.0"},
        {"vtPoint3().distance(vtVector3())", "TypeError: distance expects a vtPoint3"},
        {"vtPoint3().distanceSq(None)", "TypeError: distanceSq expects a vtPoint3"},
        {"(lambda p: (p.copy() is p, P(p.copy())))(vtPoint3(1, 2, 3))", "(False, (1.0, 2.0, 3.0))"},
        {"(lambda p: (p.zero(), P(p))[1])(vtPoint3(1, 2, 3))", "(0.0, 0.0, 0.0)"},
        {"(lambda p: (p.setZ(4), p.getZ()))(vtPoint3())", "(None, 4.0)"},
        {"vtPoint3().setY([])", "TypeError: setY expects a float"},
        // No comparison of their own: identity, and a hash by identity.
        {"(vtPoint3(1, 2, 3) == vtPoint3(1, 2, 3), vtVector3() == vtVector3())", "(False, False)"},
        {"len({vtPoint3(), vtPoint3(), vtVector3()})", "3"},

        {"P(Normalized(vtVector3(3, 0, 4)))", "(0.6, 0.0, 0.8)"},
        {"P(Normalized(vtVector3()))", "(0.0, 0.0, 0.0)"},
        {"(lambda v: (P(v.scale(2)), P(v)))(vtVector3(1, 2, 3))",
         "((2.0, 4.0, 6.0), (1.0, 2.0, 3.0))"},
        {"(lambda v: (P(v.add(vtVector3(1, 1, 1))), P(v)))(vtVector3(1, 2, 3))",
         "((2.0, 3.0, 4.0), (1.0, 2.0, 3.0))"},
        {"P(vtVector3(1, 2, 3).subtract(vtVector3(1, 1, 1)))", "(0.0, 1.0, 2.0)"},
        {"P(vtVector3(1, 0, 0).crossProduct(vtVector3(0, 1, 0)))", "(0.0, 0.0, 1.0)"},
        {"vtVector3(1, 2, 3).dotProduct(vtVector3(4, 5, 6))", "32.0"},
        {"(vtVector3(3, 0, 4).length(), vtVector3(3, 0, 4).lengthSq())", "(5.0, 25.0)"},
        {"P(SubVector(1, 0, 0).add(SubVector(0, 1, 0)))", "(1.0, 1.0, 0.0)"},
        {"vtVector3().add(vtPoint3())", "TypeError: add expects a vtVector3"},
        {"vtVector3().subtract(1)", "TypeError: subtract expects a vtVector3"},
        {"vtVector3().dotProduct()", "TypeError: dotProduct expects a vtVector3"},
        {"vtVector3().crossProduct(vtColor())", "TypeError: crossProduct expects a vtVector3"},
        {"vtVector3().scale('2')", "TypeError: scale expects a float"},
        {"P(vtVector3(1, 2, 3) + vtVector3(1, 1, 1))", "(2.0, 3.0, 4.0)"},
        {"P(vtVector3(1, 2, 3) - SubVector(1, 1, 1))", "(0.0, 1.0, 2.0)"},
        {"vtVector3() + 1",
         "TypeError: unsupported operand type(s) for +: 'Vosmar.vtVector3' and 'int'"},
        {"vtVector3() - vtPoint3()",
         "TypeError: unsupported operand type(s) for -: 'Vosmar.vtVector3' and 'Vosmar.vtPoint3'"},
        {"vtVector3() * 2",
         "TypeError: unsupported operand type(s) for *: 'Vosmar.vtVector3' and 'int'"},
    });
}

// Fixes the conventions scripts depend on. The matrix stands left of what it transforms and the
// translation sits in the last column, so a point is moved by it and a vector is not: Trans(1, 2,
// 3) takes the point (0, 0, 0) to (1, 2, 3) but leaves the vector (1, 0, 0) alone. The constructor
// accepts an argument and still gives the identity, and a rotation about axis 7 leaves the
// identity too.
TEST_F(ValueClassTest, Matrices) {
    // translate, scale and rotate apply on the left of what the matrix already holds. Two
    // translations add up to (2, 2, 3), and scaling Trans(1, 1, 1) by (2, 3, 4) multiplies whole
    // rows, turning the last column into 2, 3, 4. For that scale alone the determinant is 2*3*4 =
    // 24 and the adjoint's diagonal holds the cofactors 3*4, 2*4, 2*3 and 24. getInverse and
    // getTranslate fill the object passed in and return that very object, not a new one.
    Check({
        {"D(vtMatrix44(5))",
         "((1.0, 0.0, 0.0, 0.0), (0.0, 1.0, 0.0, 0.0), (0.0, 0.0, 1.0, 0.0), (0.0, 0.0, 0.0, "
         "1.0))"},
        {"(vtMatrix44().getParity(), Data(((-1,0,0,0),(0,1,0,0),(0,0,1,0),(0,0,0,1))).getParity())",
         "(False, True)"},
        {"P(Rot(2, 1.5707964) * vtVector3(1, 0, 0))", "(0.0, -1.0, 0.0)"},
        // Each axis writes its plane: m[i][j] = s, m[j][i] = -s.
        {"D(Rot(0, 1.5707964))[1:3]", "((0.0, 0.0, 1.0, 0.0), (0.0, -1.0, 0.0, 0.0))"},
        {"P(Rot(1, math.pi / 2) * vtVector3(1, 0, 0))", "(0.0, 0.0, -1.0)"},
        {"D(Rot(7, 1.0)) == D(vtMatrix44())", "True"},
        {"(P(Trans(1, 2, 3) * vtPoint3(0, 0, 0)), P(Trans(1, 2, 3) * vtVector3(1, 0, 0)))",
         "((1.0, 2.0, 3.0), (1.0, 0.0, 0.0))"},
        {"P(Trans(1, 2, 3) * Trans(1, 1, 1) * vtPoint3())", "(2.0, 3.0, 4.0)"},
        {"P(vtMatrix44() * Trans(1, 2, 3) * vtPoint3())", "(1.0, 2.0, 3.0)"},
        // The rotation goes on the left: it turns the translated point.
        {"(lambda m: (m.rotate(2, 1.5707964), P(m * vtPoint3()))[1])(Trans(1, 0, 0))",
         "(0.0, -1.0, 0.0)"},
        {"(lambda m: (m.translate(vtVector3(1, 2, 3)), m.translate(vtVector3(1, 0, 0)), "
         "P(m.getTranslate(vtVector3())))[2])(vtMatrix44())",
         "(2.0, 2.0, 3.0)"},
        {"(lambda m: (m.scale(vtVector3(2, 3, 4)), D(m))[1])(Trans(1, 1, 1))",
         "((2.0, 0.0, 0.0, 2.0), (0.0, 3.0, 0.0, 3.0), (0.0, 0.0, 4.0, 4.0), (0.0, 0.0, 0.0, "
         "1.0))"},
        {"(lambda m: (m.makeScaleMat(vtVector3(2, 3, 4)), m.getDeterminant())[1])(vtMatrix44())",
         "24.0"},
        {"(lambda m: (m.makeScaleMat(vtVector3(2, 3, 4)), D(m.getAdjoint(vtMatrix44())))[1])"
         "(vtMatrix44())",
         "((12.0, 0.0, 0.0, 0.0), (0.0, 8.0, 0.0, 0.0), (0.0, 0.0, 6.0, 0.0), (0.0, 0.0, 0.0, "
         "24.0))"},
        {"(lambda m: (m.reset(), D(m) == D(vtMatrix44()))[1])(Trans(1, 2, 3))", "True"},
        {"(lambda m: (m.make(vtPoint3(0, 0, 0), vtPoint3(0, 1, 0), vtVector3(0, 0, 1)), "
         "D(m))[1])(vtMatrix44())",
         "((1.0, 0.0, 0.0, 0.0), (0.0, -1.0, 0.0, 0.0), (0.0, 0.0, -1.0, 0.0), (0.0, 0.0, 0.0, "
         "1.0))"},
        {"(lambda m: (m.makeUpPreserving(vtPoint3(0, 0, 0), vtPoint3(0, 1, 0), vtVector3(0, 0, "
         "1)), D(m))[1])(vtMatrix44())",
         "((-1.0, 0.0, 0.0, 0.0), (0.0, -1.0, 0.0, 0.0), (0.0, 0.0, 1.0, 0.0), (0.0, 0.0, 0.0, "
         "1.0))"},
        {"(lambda m: (m.make(vtPoint3(1, 2, 3), vtPoint3(1, 3, 3), vtVector3(0, 0, 1)), "
         "P(m * vtPoint3()))[1])(vtMatrix44())",
         "(1.0, 2.0, 3.0)"},
        {"(P(vtMatrix44().view()), P(vtMatrix44().right()), P(vtMatrix44().up()))",
         "((0.0, -1.0, 0.0), (-1.0, 0.0, 0.0), (0.0, 0.0, 1.0))"},
        // A singular matrix hands back the identity, into the very target.
        {"(lambda m, t: (m.getInverse(t) is t, D(t) == D(vtMatrix44())))(Data(((0,0,0,0),)*4), "
         "Trans(5, 5, 5))",
         "(True, True)"},
        {"P(Trans(1, 2, 3).getInverse(vtMatrix44()) * vtPoint3())", "(-1.0, -2.0, -3.0)"},
        {"P(Rot(2, 1.5707964).getTranspose(vtMatrix44()) * vtVector3(1, 0, 0))", "(0.0, 1.0, 0.0)"},
        {"(lambda v: (Trans(1, 2, 3).getTranslate(v) is v, P(v)))(vtVector3())",
         "(True, (1.0, 2.0, 3.0))"},
        {"(lambda m: (m.copy() is m, D(m.copy()) == D(m)))(Trans(1, 2, 3))", "(False, True)"},
        {"Data(((1,0,0,0),(0,1,0,0),(0,0,1,0)))",
         "TypeError: setData expects a 4x4 tuple of floats"},
        {"vtMatrix44().translate(vtPoint3())", "TypeError: translate expects a vtVector3"},
        {"vtMatrix44().scale(1)", "TypeError: scale expects a vtVector3"},
        {"vtMatrix44().rotate('x', 1)", "TypeError: rotate expects an integer and a float"},
        {"vtMatrix44().makeRotateMat(1)",
         "TypeError: makeRotateMat expects an integer and a float"},
        {"vtMatrix44().makeTranslateMat(None)", "TypeError: makeTranslateMat expects a vtVector3"},
        {"vtMatrix44().makeScaleMat(None)", "TypeError: makeScaleMat expects a vtVector3"},
        {"vtMatrix44().make(vtPoint3(), vtVector3(), vtVector3())",
         "TypeError: make expects two vtPoint3 objects and a vtVector3"},
        {"vtMatrix44().makeUpPreserving(vtPoint3(), vtPoint3(), vtPoint3())",
         "TypeError: makeUpPreserving expects two vtPoint3 objects and a vtVector3"},
        {"vtMatrix44().getInverse(vtVector3())", "TypeError: getInverse expects a vtMatrix44"},
        {"vtMatrix44().getTranspose(None)", "TypeError: getTranspose expects a vtMatrix44"},
        {"vtMatrix44().getAdjoint(1)", "TypeError: getAdjoint expects a vtMatrix44"},
        {"vtMatrix44().getTranslate(vtPoint3())", "TypeError: translateObj expects a vtVector3"},
        {"vtMatrix44() * 2",
         "TypeError: unsupported operand type(s) for *: 'Vosmar.vtMatrix44' and 'int'"},
        {"vtVector3() * vtMatrix44()", "TypeError: unsupported operand type(s) for *: "
                                       "'Vosmar.vtVector3' and 'Vosmar.vtMatrix44'"},
    });
}

// The engine side: what other script classes build and convert.
TEST_F(ValueClassTest, EngineSideConversions) {
    // The components are exact in single precision, so the equality test below needs no tolerance.
    pyObjectRef color(pyColor::New(0.25f, 0.5f, 0.75f, 1.f));
    // Fatal on purpose: ConvertFrom returns null for an object of another type, and the next line
    // dereferences its result.
    ASSERT_TRUE(pyColor::Check(color.Get()));
    EXPECT_EQ(pyColor::ConvertFrom(color.Get())->fColor, crColorRGBA(0.25f, 0.5f, 0.75f, 1.f));
    pyObjectRef vector(pyVector3::New(crVector3(1.f, 2.f, 3.f)));
    EXPECT_EQ(pyVector3::ConvertFrom(vector.Get())->fVector, crVector3(1.f, 2.f, 3.f));
    crMatrix44 translate;
    translate.MakeTranslateMat(crVector3(4.f, 5.f, 6.f));
    pyObjectRef matrix(pyMatrix44::New(translate));
    // Reads back only the translation, which is enough to show that New received the matrix built
    // above rather than falling back to the identity.
    EXPECT_EQ(pyMatrix44::ConvertFrom(matrix.Get())->fMatrix.GetTranslate(),
              crVector3(4.f, 5.f, 6.f));
    pyObjectRef identity(pyMatrix44::New());
    // Tests the identity flag rather than the sixteen elements, so a matrix holding identity
    // values without the flag would fail here.
    EXPECT_TRUE(pyMatrix44::ConvertFrom(identity.Get())->fMatrix.fFlags & crMatrix44::kIsIdent);

    // One row per class, pairing its conversion with the message it must leave behind.
    struct Refusal {
        // The ConvertFrom functions return pointers to different classes, so each is wrapped to
        // answer only whether it gave an object. A plain function pointer will do because the
        // lambdas capture nothing.
        bool (*fConvert)(PyObject*);
        const char* fText;
    };
    // Each element names its type because a range-for over a braced list has to deduce one common
    // type.
    for (const Refusal& r : {
             Refusal{[](PyObject* o) { return pyColor::ConvertFrom(o) != nullptr; },
                     "object is not a vtColor"},
             Refusal{[](PyObject* o) { return pyPoint3::ConvertFrom(o) != nullptr; },
                     "object is not a vtPoint3"},
             Refusal{[](PyObject* o) { return pyVector3::ConvertFrom(o) != nullptr; },
                     "object is not a vtVector3"},
             Refusal{[](PyObject* o) { return pyMatrix44::ConvertFrom(o) != nullptr; },
                     "object is not a vtMatrix44"},
         }) {
        // A refusal has two halves, a null result and a pending Python error; this checks the
        // first, and the lines below check the second.
        EXPECT_FALSE(r.fConvert(Py_None));
        PyObject *type = nullptr, *value = nullptr, *trace = nullptr;
        // Takes the error out of the interpreter, which also clears it, so the text can be
        // examined without an exception pending.
        PyErr_Fetch(&type, &value, &trace);
        // PyErr_Fetch hands over its references, and these holders keep the three objects alive
        // while they are compared.
        pyObjectRef keepType(type), keepValue(value), keepTrace(trace);
        EXPECT_EQ(type, PyExc_TypeError);
        // Reads the value directly as a string, which relies on the fetched error still being the
        // bare message; once normalized it would be an exception object.
        EXPECT_EQ(PyUnicode_AsSTString(value), r.fText);
        // The fetch already removed the conversion's error; this drops one that reading the text
        // may have raised, so the next row starts with none pending.
        PyErr_Clear();
    }
}

// Treats the doc texts and the method order as part of what scripts see. A class's __dict__ keeps
// definition order, so adding, renaming or moving a method changes the listed text here. Names
// starting with an underscore are filtered out, which leaves operators and the constructor out of
// the lists.
TEST_F(ValueClassTest, DocTexts) {
    // A doc text fetched by itself contains a real newline, but inside a list Python prints its
    // repr, hence the doubled backslash before n and the double quotes around texts that contain
    // single ones. The named colours share one pattern, checked in a single all() over their
    // names; cyan's example is worded differently, so it has its own case and is left out of that
    // list.
    Check({
        {"vtColor.__doc__", "Params: red=0, green=0, blue=0, alpha=0\nVosmar color class"},
        {"vtPoint3.__doc__", "Params: x=0, y=0, z=0\nVosmar Point class"},
        {"vtVector3.__doc__", "Params: x=0, y=0, z=0\nVosmar 3D Vector class"},
        {"vtMatrix44.__doc__", "Vosmar Matrix44 class"},
        {"(vtColor.__module__, vtColor.__qualname__, vtMatrix44.__module__)",
         "('Vosmar', 'vtColor', 'Vosmar')"},
        {"vtColor.getRed.__doc__", "Get the red component of the color"},
        {"vtColor.getGreen.__doc__", "Get the green component of the color"},
        {"vtColor.getBlue.__doc__", "Get the blue component of the color"},
        {"vtColor.getAlpha.__doc__", "Get the alpha blend component of the color"},
        {"vtColor.setRed.__doc__", "Params: red\nSet the red component of the color. 0.0 to 1.0"},
        {"vtColor.setGreen.__doc__",
         "Params: green\nSet the green component of the color. 0.0 to 1.0"},
        {"vtColor.setBlue.__doc__",
         "Params: blue\nSet the blue component of the color. 0.0 to 1.0"},
        {"vtColor.setAlpha.__doc__",
         "Params: alpha\nSet the alpha blend component of the color. 0.0 to 1.0"},
        {"vtColor.white.__doc__", "Sets the color to be white\nExample: white = vtColor().white()"},
        {"vtColor.cyan.__doc__", "Sets the color to be cyan\nExample: cyan = vtColor.cyan()"},
        {"vtColor.steelblue.__doc__",
         "Sets the color to be steelblue\nExample: steelblue = vtColor().steelblue()"},
        {"[m for m in vtColor.__dict__ if not m.startswith('_')]",
         "['getRed', 'getGreen', 'getBlue', 'getAlpha', 'setRed', 'setGreen', 'setBlue', "
         "'setAlpha', 'white', 'black', 'red', 'green', 'blue', 'magenta', 'cyan', 'yellow', "
         "'brown', 'gray', 'orange', 'pink', 'darkbrown', 'darkgreen', 'darkpurple', 'navyblue', "
         "'maroon', 'tan', 'slateblue', 'steelblue']"},
        {"all(getattr(vtColor, n).__doc__ == 'Sets the color to be ' + n + '\\nExample: ' + n + "
         "' = vtColor().' + n + '()' for n in ['white', 'black', 'red', 'green', 'blue', "
         "'magenta', 'yellow', 'brown', 'gray', 'orange', 'pink', 'darkbrown', 'darkgreen', "
         "'darkpurple', 'navyblue', 'maroon', 'tan', 'slateblue', 'steelblue'])",
         "True"},

        {"[(m, getattr(vtPoint3, m).__doc__) for m in vtPoint3.__dict__ if not "
         "m.startswith('_')]",
         "[('getX', \"Returns the 'x' component of the point\"), ('getY', \"Returns the 'y' "
         "component of the point\"), ('getZ', \"Returns the 'z' component of the point\"), "
         "('setX', \"Params: x\\nSets the 'x' component of the point\"), ('setY', \"Params: "
         "y\\nSets the 'y' component of the point\"), ('setZ', \"Params: z\\nSets the 'z' "
         "component of the point\"), ('zero', \"Sets the 'x','y' and the 'z' component to "
         "zero\"), ('copy', 'Returns a copy of the point in another vtPoint3 object'), "
         "('distance', \"Params: other\\nComputes the distance from this point to 'other' "
         "point\"), ('distanceSq', \"Params: other\\nComputes the distance squared from this "
         "point to 'other' point\\n- this function is faster than distance(other)\")]"},
        {"[(m, getattr(vtVector3, m).__doc__) for m in vtVector3.__dict__ if not "
         "m.startswith('_')]",
         "[('getX', \"Returns the 'x' component of the vector\"), ('getY', \"Returns the 'y' "
         "component of the vector\"), ('getZ', \"Returns the 'z' component of the vector\"), "
         "('setX', \"Params: x\\nSets the 'x' component of the vector\"), ('setY', \"Params: "
         "y\\nSets the 'y' component of the vector\"), ('setZ', \"Params: z\\nSets the 'z' "
         "component of the vector\"), ('zero', \"Zeros the vector's components\"), ('copy', "
         "'Copies the vector into another one (which it returns)'), ('scale', 'Params: "
         "scale\\nScale the vector by scale'), ('add', 'Params: other\\nAdds other to the current "
         "vector'), ('subtract', 'Params: other\\nSubtracts other from the current vector'), "
         "('normalize', 'Normalizes the vector to length 1'), ('dotProduct', 'Params: "
         "other\\nFinds the dot product between other and this vector'), ('crossProduct', "
         "'Params: other\\nFinds the cross product between other and this vector'), ('length', "
         "'Returns the length of the vector'), ('lengthSq', 'Returns the length of the vector, "
         "squared\\n- this function is faster then length(other)')]"},
        {"[(m, getattr(vtMatrix44, m).__doc__) for m in vtMatrix44.__dict__ if not "
         "m.startswith('_')]",
         "[('copy', 'Copies the matrix and returns the copy'), ('translate', 'Params: "
         "vector\\nTranslates the matrix by the vector'), ('scale', 'Params: scale\\nScales the "
         "matrix by the vector'), ('rotate', 'Params: axis,radians\\nRotates the matrix by "
         "radians around the axis'), ('reset', 'Reset the matrix to identity'), "
         "('makeTranslateMat', 'Params: trans\\nMakes the matrix a translation matrix'), "
         "('makeScaleMat', 'Params: scale\\nMakes the matrix a scaling matrix'), "
         "('makeRotateMat', 'Params: axis,radians\\nMakes the matrix a rotation matrix'), "
         "('make', 'Params: fromPt, atPt, upVec\\nCreates the matrix from from and at points, "
         "and the up vector'), ('makeUpPreserving', 'Params: fromPt, atPt, upVec\\nCreates the "
         "matrix from from and at points, and the up vector (perserving the up vector)'), "
         "('getParity', 'Get the parity of the matrix'), ('getDeterminant', \"Get the matrix's "
         "determinant\"), ('getInverse', 'Params: inverseMat\\nReturns the inverse of the "
         "matrix'), ('getTranspose', 'Params: transposeMat\\nReturns the transpose of the "
         "matrix'), ('getAdjoint', 'Params: adjointMat\\nReturns the adjoint of the matrix'), "
         "('getTranslate', 'Params: vector\\nReturns the translate vector of the matrix (and sets "
         "vector to it as well)'), ('view', 'Returns the view vector of the matrix'), ('up', "
         "'Returns the up vector of the matrix'), ('right', 'Returns the right vector of the "
         "matrix'), ('getData', 'Returns the matrix in tuple form'), ('setData', 'Params: "
         "mat\\nSets the matrix using tuples')]"},
    });
}

} // namespace
