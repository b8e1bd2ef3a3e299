// The script glue: text converters, calls into scripts with engine values
// and keyword arguments, integer enum classes and owned references.
#include "vfPython/pyGlue.h"
#include "support/ScriptPacks/ScriptPacks.h"
#include "vfPython/PythonInterface.h"

#include <gtest/gtest.h>

namespace {

// Exercises the C++ to Python glue against a live interpreter: values go in through the glue and
// come back as Python repr text, reference counts or a pending error. SetUp starts the script
// engine and empties its output buffer before a test body runs. Scripts are run into the
// `__main__` module, and the tests fetch the functions and results they left there by name through
// MainDict. That dictionary is shared by the tests in the process, and so is a pending Python
// error, which is why expected errors are cleared as soon as they have been checked.
class pyGlueTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::StartScriptEngine());
        PythonInterface::getOutputAndReset();
    }

    static PyObject* MainDict() { return PyModule_GetDict(PyImport_AddModule("__main__")); }

    static std::string Repr(PyObject* obj) {
        // PyObject_Repr gives a new reference, which text releases on return. The UTF-8 buffer
        // belongs to text, so it is copied into the returned string before text goes.
        pyObjectRef text(PyObject_Repr(obj));
        return text ? PyUnicode_AsUTF8(text.Get()) : "<none>";
    }
};

TEST_F(pyGlueTest, TextConvertersTakeOnlyText) {
    pyObjectRef text(PyUnicode_FromString("gr\xC3\xBC\xC3\x9F"));
    pyObjectRef bytes(PyBytes_FromString("bytes"));
    pyObjectRef surrogate(PyUnicode_FromOrdinal(0xD800));
    ASSERT_TRUE(surrogate);
    EXPECT_EQ(PyUnicode_AsSTString(text.Get()), "gr\xC3\xBC\xC3\x9F");
    EXPECT_EQ(PyUnicode_AsSTString(bytes.Get()), "");
    EXPECT_FALSE(PyErr_Occurred());
    // A lone surrogate cannot be UTF-8: empty, the encoding error pending.
    EXPECT_EQ(PyUnicode_AsSTString(surrogate.Get()), "");
    EXPECT_TRUE(PyErr_Occurred());
    PyErr_Clear();

    ST::string out = "unchanged";
    EXPECT_EQ(PyUnicode_STStringConverter(bytes.Get(), &out), 0);
    EXPECT_FALSE(PyErr_Occurred());
    // A refused argument gives 0 and leaves the target as it was. The text converter sets no error
    // itself, unlike the file name decoder below, which also takes bytes.
    EXPECT_EQ(out, "unchanged");
    EXPECT_EQ(PyUnicode_STStringConverter(text.Get(), &out), 1);
    EXPECT_EQ(out, "gr\xC3\xBC\xC3\x9F");

    voFileName name;
    EXPECT_EQ(PyUnicode_PlFileNameDecoder(bytes.Get(), &name), 1);
    EXPECT_EQ(name.AsString(), "bytes");
    pyObjectRef number(PyLong_FromLong(5));
    EXPECT_EQ(PyUnicode_PlFileNameDecoder(number.Get(), &name), 0);
    EXPECT_TRUE(PyErr_Occurred());
    PyErr_Clear();
}

TEST_F(pyGlueTest, CallObjectConvertsEngineValuesAndKeywords) {
    ASSERT_TRUE(test::RunScript("def echo(*args, **kwargs):\n"
                                "    return (args, sorted(kwargs.items()))\n"
                                "def fail():\n"
                                "    raise KeyError('x')\n"));
    // PyDict_GetItemString lends its reference, so echo is not wrapped in an owning pyObjectRef.
    PyObject* echo = PyDict_GetItemString(MainDict(), "echo");
    enum class Kind { kSecond = 2 };
    // 4000000000 is above 2147483647, so passing it as a signed 32-bit value would show as
    // -294967296. 1.5 is exact in binary and keeps its short repr.
    pyObjectRef result = voPython::CallObject(
        echo, true, -3, 4000000000u, 1.5f, ST::string("text"), Kind::kSecond, Py_NewRef(Py_None),
        voPython::KwArg("flag", pyObjectRef(Py_NewRef(Py_False))));
    ASSERT_TRUE(result);
    EXPECT_EQ(Repr(result.Get()),
              "((True, -3, 4000000000, 1.5, 'text', 2, None), [('flag', False)])");
    // A raise gives none with the error pending.
    pyObjectRef failed = voPython::CallObject(PyDict_GetItemString(MainDict(), "fail"));
    EXPECT_FALSE(failed);
    EXPECT_TRUE(PyErr_ExceptionMatches(PyExc_KeyError));
    PyErr_Clear();
}

TEST_F(pyGlueTest, EnumsKeepOrderAndAliasRepeatedValues) {
    PyObject* module = PyImport_AddModule("VosmarConstants");
    std::vector<pyEnum::EnumValue> values;
    values.emplace_back("kFirst", 1);
    values.emplace_back("kSecond", 2u);
    values.emplace_back("kAlias", 1);
    pyEnum::MakeEnum(module, "PtTestEnum", std::move(values));
    ASSERT_FALSE(PyErr_Occurred());
    // kAlias repeats the value 1, so it becomes a second name for kFirst: iteration skips it and
    // `is` holds.
    ASSERT_TRUE(test::RunScript("import VosmarConstants\n"
                                "E = VosmarConstants.PtTestEnum\n"
                                "members = [m.name for m in E]\n"
                                "alias = E.kAlias is E.kFirst\n"
                                "value = int(E.kSecond)\n"));
    EXPECT_EQ(Repr(PyDict_GetItemString(MainDict(), "members")), "['kFirst', 'kSecond']");
    EXPECT_EQ(Repr(PyDict_GetItemString(MainDict(), "alias")), "True");
    EXPECT_EQ(Repr(PyDict_GetItemString(MainDict(), "value")), "2");
    // No module: nothing happens.
    pyEnum::MakeEnum(nullptr, "Nothing", {});
    EXPECT_FALSE(PyErr_Occurred());
    // The module is the interpreter's, which lives as long as the process:
    // the test's enum goes, so that the census of its names stays exact.
    ASSERT_EQ(PyObject_DelAttrString(module, "PtTestEnum"), 0);
}

TEST_F(pyGlueTest, ObjectRefsOwnOneReference) {
    PyObject* list = PyList_New(0);
    // The count is read instead of assumed, so the checks below are relative to it.
    const Py_ssize_t start = Py_REFCNT(list);
    {
        pyObjectRef first(list);
        pyObjectRef copy = first;
        // Wrapping the list took over the reference from PyList_New without adding one; the copy
        // added the one counted here.
        EXPECT_EQ(Py_REFCNT(list), start + 1);
        pyObjectRef moved = std::move(copy);
        EXPECT_FALSE(copy);
        EXPECT_EQ(Py_REFCNT(list), start + 1);
        moved.SetPyNone();
        EXPECT_EQ(moved.Get(), Py_None);
        EXPECT_EQ(Py_REFCNT(list), start);
        Py_INCREF(list); // kept past the scope
    }
    // The extra reference made it start + 1, and first gave one back at the end of the scope. The
    // remaining one is released by hand.
    EXPECT_EQ(Py_REFCNT(list), start);
    Py_DECREF(list);
}

} // namespace
