#pragma once

#include "logical/NetworkComm/protocol/RandomSource.h"

namespace TamberTest {

// Stands a random generator that always fails in for libcrypto's while it lives.
class CFailingRandomSource {
public:
    CFailingRandomSource() { Tamber::RandomSource::SetForTesting(&Fail); }
    ~CFailingRandomSource() { Tamber::RandomSource::SetForTesting(nullptr); }
    CFailingRandomSource(const CFailingRandomSource&) = delete;
    CFailingRandomSource& operator=(const CFailingRandomSource&) = delete;

private:
    static bool Fail(unsigned char* /*pbyOut*/, int32_t /*iLength*/) { return false; }
};

}  // namespace TamberTest
