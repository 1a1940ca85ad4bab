#pragma once

// A test program that compiles FailingNothrowNew.cpp replaces the nothrow form of operator
// new. While a CFailingNothrowNew lives, one nothrow allocation of the thread that made it
// returns null, as it would on an exhausted heap; every other allocation goes on as usual.
//
//   TamberTest::CFailingNothrowNew failing(1);  // the second nothrow allocation from here fails
//   ... code under test ...
//   EXPECT_TRUE(failing.Failed());

namespace TamberTest {

class CFailingNothrowNew {
public:
    // Fails the allocation that comes after uSkipped successful ones, once.
    explicit CFailingNothrowNew(unsigned uSkipped = 0);
    ~CFailingNothrowNew();
    CFailingNothrowNew(const CFailingNothrowNew&) = delete;
    CFailingNothrowNew& operator=(const CFailingNothrowNew&) = delete;

    // Whether that allocation came and failed.
    bool Failed() const;
};

}  // namespace TamberTest
