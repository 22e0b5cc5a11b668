// Every export of the frame, the handles, Latin-1 and the trace, called by a
// host with null and invalid arguments: each gives its documented result and
// leaves exactly the documented trace entry, or none.
#include <cstdarg>
#include <cstring>
#include <functional>
#include <string>

#include "ZuSdk.h"
#include "host/library.h"

namespace {

// The exports under test, looked up by name in the real library.
struct Api {
    // Each pointer takes its type from the header's declaration, so a changed signature shows up
    // when the calls here are compiled.
    decltype(&ZuLockEnter) lockEnter;
    decltype(&ZuLockLeave) lockLeave;
    decltype(&ZuHandleDup) handleDup;
    decltype(&ZuHandleDel) handleDel;
    decltype(&ZuHandleUse) handleUse;
    decltype(&ZuHandleExt) handleExt;
    decltype(&ZuTraceEnable) traceEnable;
    decltype(&ZuTraceGet) traceGet;
    decltype(&ZuTraceMFL) traceMFL;
    decltype(&ZuTraceMFLv) traceMFLv;
    decltype(&ZuTraceFTL) traceFTL;
    decltype(&ZuTraceFTLv) traceFTLv;
    decltype(&Lat1LoLexic) loLexic;
    decltype(&Lat1IntoUnic) intoUnic;
    decltype(&Lat1FromUnic) fromUnic;
    decltype(&Lat1EqStart) eqStart;
    decltype(&Lat1UnEqual) unEqual;
    decltype(&Lat1Compare) compare;
};

// Shared by the whole suite: SetUpTestSuite loads the library and fills api, whose pointers are
// good only until TearDownTestSuite unloads it.
Library library;
Api api;

// One name gives both the pointer type and the string looked up, so the two can't disagree. A
// missing export is recorded as a failure by Get, and the remaining lookups still run.
#define ZU_GET(member, name) api.member = library.Get<decltype(&name)>(#name)

// A va_list can only be made inside a variadic function, so this wrapper turns ordinary arguments
// into one for the export that takes a va_list.
unsigned CallMFLv(unsigned code, const char *module, const char *source, unsigned line,
                  const char *format, ...)
{
    va_list args;
    va_start(args, format);
    unsigned result = api.traceMFLv(code, module, source, line, format, args);
    va_end(args);
    return result;
}

// The same for the FTL form, where the two strings before the line number are source and text
// instead of module and source.
unsigned CallFTLv(unsigned code, const char *source, const char *text, unsigned line,
                  const char *format, ...)
{
    va_list args;
    va_start(args, format);
    unsigned result = api.traceFTLv(code, source, text, line, format, args);
    va_end(args);
    return result;
}

class NullArguments : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(library.Load());
        ZU_GET(lockEnter, ZuLockEnter);
        ZU_GET(lockLeave, ZuLockLeave);
        ZU_GET(handleDup, ZuHandleDup);
        ZU_GET(handleDel, ZuHandleDel);
        ZU_GET(handleUse, ZuHandleUse);
        ZU_GET(handleExt, ZuHandleExt);
        ZU_GET(traceEnable, ZuTraceEnable);
        ZU_GET(traceGet, ZuTraceGet);
        ZU_GET(traceMFL, ZuTraceMFL);
        ZU_GET(traceMFLv, ZuTraceMFLv);
        ZU_GET(traceFTL, ZuTraceFTL);
        ZU_GET(traceFTLv, ZuTraceFTLv);
        ZU_GET(loLexic, Lat1LoLexic);
        ZU_GET(intoUnic, Lat1IntoUnic);
        ZU_GET(fromUnic, Lat1FromUnic);
        ZU_GET(eqStart, Lat1EqStart);
        ZU_GET(unEqual, Lat1UnEqual);
        ZU_GET(compare, Lat1Compare);
    }
    static void TearDownTestSuite() { library.Unload(); }

    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, which would otherwise call
        // through null pointers when the library did not load.
        ASSERT_TRUE(library.loaded());
    }

    static std::string Text()
    {
        // The buffer starts uninitialised, so the result relies on traceGet ending the text with a
        // zero, also when nothing is recorded.
        char text[2100];
        api.traceGet(text, sizeof text);
        return text;
    }
};

// The header of entries that the library writes about its own checks.
const std::string kHandleHeader = "\nIN ZuSdk.dll(1.4.9.3) ZuHandle:";

// Runs a table of calls. Each row starts from a cleared trace and is then checked three ways: the
// value returned, the code left behind and the exact trace text.
TEST_F(NullArguments, EveryCallGivesItsDocumentedResultAndTrace)
{
    // Memory that is no handle: a zero kind tag, and one with all bits set.
    alignas(8) static unsigned char zeros[256];
    // Aligned and large enough to be read as if it were a handle's fields. Being static, zeros
    // needs no filling, while this one is set just below.
    alignas(8) static unsigned char ones[256];
    std::memset(ones, 0xFF, sizeof ones);
    ZuHandle *const zeroHandle = reinterpret_cast<ZuHandle *>(zeros);
    ZuHandle *const onesHandle = reinterpret_cast<ZuHandle *>(ones);

    // Out-parameters that a failed call must leave alone.
    size_t untouchedData = 0;
    HandleExtensionDestroy untouchedDestroy = nullptr;
    // The calls get the addresses of these two pointers, so a write through an out-parameter would
    // change where they point.
    size_t *data = &untouchedData;
    HandleExtensionDestroy *destroy = &untouchedDestroy;
    // Compares the pointers themselves, not the values they point at.
    auto outUntouched = [&] { return data == &untouchedData && destroy == &untouchedDestroy; };

    char narrow[8];
    ZuWChar wide[8];
    // 0x100 is the first code above Latin-1's last, 0xFF, so the conversion has to refuse it and
    // return null.
    const ZuWChar aboveLatin1[] = {0x100, 0};
    // A named array because the rows compare returned pointers with its address; two separate ""
    // literals need not share one.
    const char empty[] = "";

    struct Case {
        const char *call;
        // One wide return type serves codes and comparisons alike. A row that returns a comparison
        // expects 1, meaning that it held.
        std::function<long long()> run;
        long long result;
        unsigned code;     // the thread's code afterwards
        std::string text;  // the trace text afterwards
    };
    // Check 1 is the one a null handle fails, check 2 the one that memory with a wrong kind tag
    // fails. The number after AT tells the calls apart: 0063 in the ZuHandleUse rows, 0103 in the
    // ZuHandleExt rows.
    const std::string noHandle = kHandleHeader + "\nAT 0063: check 1 failed";
    const std::string badHandle = kHandleHeader + "\nAT 0063: check 2 failed";
    const std::string noExtHandle = kHandleHeader + "\nAT 0103: check 1 failed";
    const std::string badExtHandle = kHandleHeader + "\nAT 0103: check 2 failed";
    // The lambdas capture by reference, so they see the values that the loop below puts back into
    // data and destroy before each row.
    const Case cases[] = {
        // Locks: masks that name no lock do nothing.
        {"ZuLockEnter/Leave(0)", [&] { api.lockEnter(0); api.lockLeave(0); return 0; }, 0, 0, ""},
        {"ZuLockEnter/Leave(~3)",
         [&] { api.lockEnter(~3u); api.lockLeave(~3u); return 0; }, 0, 0, ""},

        // Dup and Del refuse quietly.
        {"ZuHandleDup(null)", [&] { return api.handleDup(nullptr); }, 0, 0, ""},
        {"ZuHandleDel(null)", [&] { return api.handleDel(nullptr); }, 0, 0, ""},
        {"ZuHandleDup(zeros)", [&] { return api.handleDup(zeroHandle); }, 0, 0, ""},
        {"ZuHandleDel(zeros)", [&] { return api.handleDel(zeroHandle); }, 0, 0, ""},
        {"ZuHandleDup(ones)", [&] { return api.handleDup(onesHandle); }, 0, 0, ""},
        {"ZuHandleDel(ones)", [&] { return api.handleDel(onesHandle); }, 0, 0, ""},

        // Use and Ext record which check failed; the handle is checked first.
        {"ZuHandleUse(null, 1)", [&] { return api.handleUse(nullptr, 1); }, 0, ZU_ERR_ARGUMENT, noHandle},
        {"ZuHandleUse(null, 0)", [&] { return api.handleUse(nullptr, 0); }, 0, ZU_ERR_ARGUMENT, noHandle},
        {"ZuHandleUse(zeros, 1)", [&] { return api.handleUse(zeroHandle, 1); }, 0, ZU_ERR_ARGUMENT, badHandle},
        {"ZuHandleUse(ones, 0)", [&] { return api.handleUse(onesHandle, 0); }, 0, ZU_ERR_ARGUMENT, badHandle},
        {"ZuHandleExt(null, name)",
         [&] { return api.handleExt(nullptr, "x", &data, &destroy) + 2 * !outUntouched(); },
         0, ZU_ERR_ARGUMENT, noExtHandle},
        {"ZuHandleExt(null, null)",
         [&] { return api.handleExt(nullptr, nullptr, nullptr, nullptr); }, 0, ZU_ERR_ARGUMENT, noExtHandle},
        {"ZuHandleExt(zeros, name)",
         [&] { return api.handleExt(zeroHandle, "x", &data, &destroy) + 2 * !outUntouched(); },
         0, ZU_ERR_ARGUMENT, badExtHandle},
        {"ZuHandleExt(ones, null)",
         [&] { return api.handleExt(onesHandle, nullptr, nullptr, nullptr); }, 0, ZU_ERR_ARGUMENT, badExtHandle},

        // Trace: every text argument may be null or empty.
        {"ZuTraceMFL(null...)",
         [&] { return api.traceMFL(ZU_ERR_ARGUMENT, nullptr, nullptr, 0, nullptr); },
         ZU_ERR_ARGUMENT, ZU_ERR_ARGUMENT, ""},
        {"ZuTraceMFL(empty...)", [&] { return api.traceMFL(0, "", "", 0, ""); }, 0, 0, ""},
        {"ZuTraceMFLv(null...)",
         [&] { return CallMFLv(ZU_ERR_ARGUMENT, nullptr, nullptr, 0, nullptr); },
         ZU_ERR_ARGUMENT, ZU_ERR_ARGUMENT, ""},
        {"ZuTraceFTL(null...)",
         [&] { return api.traceFTL(ZU_ERR_ARGUMENT, nullptr, nullptr, 0, nullptr); },
         ZU_ERR_ARGUMENT, ZU_ERR_ARGUMENT, ""},
        {"ZuTraceFTLv(empty...)",
         [&] { return CallFTLv(ZU_ERR_ARGUMENT, "", "", 0, ""); }, ZU_ERR_ARGUMENT, ZU_ERR_ARGUMENT, ""},
        {"ZuTraceMFL(module not loaded)",
         [&] { return api.traceMFL(ZU_ERR_ARGUMENT, "NoSuchModule.dll", nullptr, 0, nullptr); },
         ZU_ERR_ARGUMENT, ZU_ERR_ARGUMENT, "\nIN NoSuchModule.dll:"},
        {"ZuTraceGet(null, 100)", [&] { return api.traceGet(nullptr, 100); }, 0, 0, ""},
        {"ZuTraceGet(buffer, 0)",
         [&] {
             // The filler shows any write: with size 0 not one byte may change, not even for a
             // terminating zero. A changed buffer adds 1 to the code, and the row expects 0.
             char buffer[4] = {'#', '#', '#', '#'};
             unsigned code = api.traceGet(buffer, 0);
             return code + (std::memcmp(buffer, "####", 4) != 0 ? 1 : 0);
         },
         0, 0, ""},
        {"ZuTraceEnable(0) suspends",
         [&] {
             // The message falls between the two calls, so it has to return 0 instead of
             // ZU_ERR_ARGUMENT and leave neither code nor text.
             api.traceEnable(0);
             unsigned code = api.traceMFL(ZU_ERR_ARGUMENT, nullptr, "s", 1, "m");
             api.traceEnable(1);
             return code;
         },
         0, 0, ""},
        {"ZuTraceEnable(1) first suspends too",
         [&] {
             // The same pair in the opposite order, with the same outcome expected: the first call
             // suspends recording even though its argument is 1.
             api.traceEnable(1);
             unsigned code = api.traceFTL(ZU_ERR_ARGUMENT, "s", "t", 1, "m");
             api.traceEnable(0);
             return code;
         },
         0, 0, ""},

        // Latin-1: no pointer is tested, so only edge values; nothing is recorded.
        {"Lat1LoLexic(0)", [&] { return api.loLexic(0); }, 0, 0, ""},
        {"Lat1LoLexic(0xA0)", [&] { return api.loLexic(0xA0); }, 0xCA, 0, ""},
        {"Lat1LoLexic(0xFF)", [&] { return api.loLexic(0xFF); }, 0x8A, 0, ""},
        {"Lat1IntoUnic(empty)",
         [&] { return api.intoUnic(wide, empty) == wide && wide[0] == 0; }, 1, 0, ""},
        {"Lat1FromUnic(U+0100)", [&] { return api.fromUnic(narrow, aboveLatin1) == nullptr; }, 1, 0, ""},
        {"Lat1EqStart(empty, empty)", [&] { return api.eqStart(empty, empty) == empty; }, 1, 0, ""},
        {"Lat1EqStart(empty, x)", [&] { return api.eqStart(empty, "x") == nullptr; }, 1, 0, ""},
        {"Lat1UnEqual(empty, x)", [&] { return api.unEqual(empty, "x") == empty; }, 1, 0, ""},
        {"Lat1Compare(empty, empty)", [&] { return api.compare(empty, empty); }, 0, 0, ""},
    };

    // The checks are EXPECTs, so one failing row doesn't hide the later ones, and SCOPED_TRACE
    // names the row in the failure message.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        // Without this the entry of one row would still be there in the next, and a row expecting
        // empty text after a ZuHandleUse row would fail.
        api.traceMFL(ZU_TRACE_RESET | ZU_TRACE_CLEAR, nullptr, nullptr, 0, nullptr);
        data = &untouchedData;
        destroy = &untouchedDestroy;
        // The call has to come first, since the two checks after it look at the trace it leaves.
        EXPECT_EQ(c.run(), c.result);
        // With a null buffer and size 0 this only fetches the code; the text is read separately
        // below.
        EXPECT_EQ(api.traceGet(nullptr, 0), c.code);
        EXPECT_EQ(Text(), c.text);
    }

    // What the invalid handles pointed at is unchanged.
    for (unsigned char byte : zeros)
        ASSERT_EQ(byte, 0);
    // The bytes are unsigned, so 0xFF compares as 255. ASSERT stops at the first changed byte
    // instead of reporting up to 256 of them.
    for (unsigned char byte : ones)
        ASSERT_EQ(byte, 0xFF);
}

}  // namespace
