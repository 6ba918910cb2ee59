#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "common/UserError.h"

// The message of the error of type E (UserError or one derived from it) that f throws; a test
// failure, and an empty string, when f throws none.
template <class E = UserError, class F>
std::string ErrorOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    ADD_FAILURE() << "no error was thrown";
    return {};
}

// Whether f throws an error of type E whose message holds every fragment. Use it as
// EXPECT_TRUE(ThrowsUserError(f, {"fragment"})) << context; the failure quotes the message.
template <class E = UserError, class F, class Fragments>
::testing::AssertionResult ThrowsUserError(F&& f, const Fragments& fragments) {
    std::string message;
    try {
        f();
        return ::testing::AssertionFailure() << "no error was thrown";
    } catch (const E& e) {
        message = e.what();
    }
    for (const auto& fragment : fragments) {
        if (message.find(fragment) == std::string::npos)
            return ::testing::AssertionFailure()
                   << "\"" << fragment << "\" is not in the message: " << message;
    }
    return ::testing::AssertionSuccess() << message;
}
template <class E = UserError, class F>
::testing::AssertionResult ThrowsUserError(F&& f, std::initializer_list<std::string_view> fragments) {
    return ThrowsUserError<E, F, std::initializer_list<std::string_view>>(std::forward<F>(f), fragments);
}
