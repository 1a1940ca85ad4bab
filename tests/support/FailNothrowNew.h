#pragma once

// Makes one nothrow allocation fail, so that the paths for an object that cannot be made can
// be tested. A program that links the test support gets its single-object nothrow operator
// new replaced: while a CFailNothrowNew lives, one such allocation on the thread that made it
// answers null, once; every other allocation is made as usual.
//
//   TamberTest::CFailNothrowNew failServer(TamberTest::CFailNothrowNew::Size{sizeof(Tamber::CUpgradeServer)});
//   TamberTest::CFailNothrowNew failing(TamberTest::CFailNothrowNew::After{1});  // the second from here
//   ... code under test ...
//   EXPECT_TRUE(failing.Failed());

#include <cstddef>

namespace TamberTest {

class CFailNothrowNew {
public:
    // The next allocation of exactly this many bytes fails.
    struct Size {
        std::size_t uBytes;
    };
    // The allocation that comes after this many successful ones fails.
    struct After {
        unsigned uSkipped;
    };

    explicit CFailNothrowNew(Size stSize);
    explicit CFailNothrowNew(After stAfter = After{0});
    ~CFailNothrowNew();
    CFailNothrowNew(const CFailNothrowNew&) = delete;
    CFailNothrowNew& operator=(const CFailNothrowNew&) = delete;

    // Whether that allocation came and was refused.
    bool Failed() const;
};

}  // namespace TamberTest
