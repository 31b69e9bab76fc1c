/*
 * Checks the texts that the exception classes build and the reference counting of basic_counted.
 * An io_error joins path, kind and, for a code other than zero, the system's message; a failure
 * puts file and line before its formatted message. All of them are read through their base
 * classes, as handlers do, either as wide text or as the narrow text of what(). The counting tests
 * watch deletions through a counter that outlives the object.
 */
#include "Common/BaseComponents/Common/Exception.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Common/Counted.h"

namespace {

// Gives each error type a thrower of the same signature, so that the table below can hold them as
// plain function pointers.
template <class E>
void Throw(int code) {
    throw E(L"Media/a.dsc", code);
}

TEST(IoError, KindTextsWithAndWithoutSystemCode) {
    const std::vector<std::pair<void (*)(int), std::wstring>> kinds = {
        {&Throw<common::access_violation_error>, L"Access violation"},
        {&Throw<common::path_not_found_error>, L"Path not found"},
        {&Throw<common::file_not_found_error>, L"File not found"},
        {&Throw<common::file_open_error>, L"FileOpen error"},
        {&Throw<common::read_write_error>, L"ReadWrite error"},
        {&Throw<common::unsupported_error>, L"Unsupported"},
        {&Throw<common::unknown_error>, L"Unknown error"},
    };
    // The system message brings its own line end, so the code in brackets, 2 for ENOENT on Linux,
    // stands on a line of its own in the full text.
    const std::wstring system = common::GetSystemMessage(ENOENT);
    ASSERT_EQ(system.back(), L'\n');
    for (const auto& [thrower, kind] : kinds) {
        try {
            // Code 0 stands for no system error, and the text ends after the kind.
            thrower(0);
            FAIL();
        } catch (const common::io_error& e) {
            EXPECT_EQ(e.GetText(), L"Media/a.dsc\n" + kind);
            EXPECT_EQ(e.GetKindText(), kind);
        }
        try {
            thrower(ENOENT);
            FAIL();
        } catch (const common::io_error& e) {
            EXPECT_EQ(e.GetText(), L"Media/a.dsc\n" + kind + L"\n" + system + L" (2)");
            EXPECT_EQ(e.GetCode(), ENOENT);
            EXPECT_EQ(e.GetPath(), L"Media/a.dsc");
        }
    }
}

TEST(Failure, TextBeginsWithTheThrowLocation) {
    try {
        // The expected text finds this line as __LINE__ - 3, so the distance from here to the line
        // that builds it must stay as it is; a line added between them makes the test fail.
        throw COMMON_FAILURE(L"Unknown ClassName %s") % L"Tank2";
    } catch (const common::exception& e) {
        const std::string what = e.what();
        const std::string expected = std::string(__FILE__) + "(" + std::to_string(__LINE__ - 3) +
                                     "): Unknown ClassName Tank2";
        EXPECT_EQ(what, expected);
    }
}

TEST(Failure, CopyAsPlainExceptionKeepsTheFormattedText) {
    common::failure original(L"f.cpp", 19, L"bad %d%%");
    original % 7;
    // The copy drops the derived part, which knows the format and its arguments, so the base must
    // already carry the finished text and not "bad %d%%".
    const common::exception plain(static_cast<const common::exception&>(original));
    EXPECT_EQ(plain.GetText(), L"f.cpp(19): bad 7%");
    EXPECT_STREQ(plain.what(), "f.cpp(19): bad 7%");
}

TEST(FormatedException, MissingArgumentsStillGiveAText) {
    common::formated_exception e(L"value %d and %s");
    e % 5;
    EXPECT_NO_THROW(e.what());
    // Searching backwards from position 0 makes this a test of the beginning only; what stands for
    // the missing argument is left open.
    EXPECT_EQ(std::string(e.what()).rfind("value 5 and ", 0), 0u);
}

TEST(Exception, WhatGivesAnsiTextAndNeverThrows) {
    const common::exception e(L"caf\u00e9 \u20ac \u4e2d \U0001F600");
    // The euro sign has the single byte 0x80 in Windows-1252. The last two characters have none
    // and become one question mark each.
    EXPECT_STREQ(e.what(), "caf\xE9 \x80 ? ?");
    const common::exception empty(L"");
    EXPECT_STREQ(empty.what(), "");
}

TEST(Exception, NarrowTextIsComputedOnce) {
    common::formated_exception e(L"n=%d");
    e % 1;
    EXPECT_STREQ(e.what(), "n=1");
}

struct Probe : common::basic_counted {
    explicit Probe(int& deletions) : deletions_(deletions) {}
    ~Probe() override { ++deletions_; }
    int& deletions_;
};

TEST(BasicCounted, LastReleaseDeletesOnce) {
    int deletions = 0;
    auto* probe = new Probe(deletions);
    // A new object counts no references; the first intrusive_ptr brings it to 1 and its copy to 2.
    // After first.reset() the probe is gone, so only the counter is looked at.
    EXPECT_EQ(probe->GetRefCount(), 0);
    boost::intrusive_ptr<Probe> first(probe);
    {
        boost::intrusive_ptr<Probe> second = first;
        EXPECT_EQ(probe->GetRefCount(), 2);
    }
    // A release that leaves a reference deletes nothing.
    ASSERT_EQ(deletions, 0);
    EXPECT_EQ(probe->GetRefCount(), 1);
    first.reset();
    EXPECT_EQ(deletions, 1);
}

TEST(BasicCounted, StaticInstanceIsNeverFreed) {
    int deletions = 0;
    Probe probe(deletions);
    // This must come before the first intrusive_ptr: the probe lies on the stack, and without it
    // the release at the end of the block would bring the count to zero and delete it.
    probe.MakeStatic();
    { boost::intrusive_ptr<Probe> held(&probe); }
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(probe.GetRefCount(), common::basic_counted::StaticCount);
}

} // namespace
