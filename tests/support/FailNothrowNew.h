#pragma once

// Makes one nothrow allocation fail, so that the paths for an object that cannot be made can
// be tested. A program that uses this class gets its single-object nothrow operator new
// replaced: while a CFailNothrowNew lives, the next such allocation of exactly its size on the
// thread that made it answers null, once; every other allocation is made as usual.
//
//   TamberTest::CFailNothrowNew failServer(sizeof(Tamber::CUpgradeServer));
//   EXPECT_FALSE(manager.AddUpgradeServer(...));
//   EXPECT_TRUE(failServer.Failed());

#include <cstddef>

namespace TamberTest {

class CFailNothrowNew {
public:
    explicit CFailNothrowNew(std::size_t uSize);
    ~CFailNothrowNew();
    CFailNothrowNew(const CFailNothrowNew&) = delete;
    CFailNothrowNew& operator=(const CFailNothrowNew&) = delete;

    // Whether the allocation has been refused.
    bool Failed() const;
};

}  // namespace TamberTest
