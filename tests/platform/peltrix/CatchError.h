#pragma once

#include <gtest/gtest.h>

#include "peltrix/SQlite3Error.h"

// Runs fn and returns the CSQlite3Error it throws; a call that throws nothing fails the test.
template <typename Fn>
Peltrix::CSQlite3Error CatchError(Fn fn) {
    try {
        fn();
    } catch (const Peltrix::CSQlite3Error& error) {
        return error;
    }
    ADD_FAILURE() << "no CSQlite3Error thrown";
    return Peltrix::CSQlite3Error(0, "");
}
