// Waiting in widget tests: the event loop runs until a condition holds or the time runs out,
// and a time-out fails the GoogleTest test, naming what was awaited. QtTest's QTRY_* macros
// must not be used instead: inside a GoogleTest test they return silently on a time-out and
// the test passes (scripts/check-waits refuses them).
//
//   ZUNTA_WAIT_FOR(condition, timeoutMs);         // like ASSERT_TRUE, after waiting
//   ZUNTA_WAIT_EQ(actual, expected, timeoutMs);   // like ASSERT_EQ: prints both sides
//
// Both end the function they stand in on a time-out, as ASSERT_* do; a message can follow
// with <<.
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QTest>
#include <string>

#include <gtest/gtest.h>

namespace zunta::testsupport {

// Runs the event loop until `holds()` is true; fails when `timeoutMs` pass first.
template <class Predicate>
::testing::AssertionResult WaitUntil(const char* what, Predicate holds, int timeoutMs) {
    if (QTest::qWaitFor(holds, timeoutMs)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "still false after " << timeoutMs << " ms: " << what;
}

// The values as a failed wait shows them (GoogleTest has no printer for Qt's types).
inline std::string Describe(const QString& text) {
    return ::testing::PrintToString(text.toStdString());
}
inline std::string Describe(const QPoint& point) {
    return "(" + std::to_string(point.x()) + ", " + std::to_string(point.y()) + ")";
}
inline std::string Describe(const QSize& size) {
    return std::to_string(size.width()) + " x " + std::to_string(size.height());
}
template <class T>
std::string Describe(const T& value) {
    return ::testing::PrintToString(value);
}

template <class Actual, class Expected>
::testing::AssertionResult WaitUntilEqual(const char* actualText, const char* expectedText,
                                          Actual actual, Expected expected, int timeoutMs) {
    if (QTest::qWaitFor([&] { return actual() == expected(); }, timeoutMs)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "still " << actualText << " != " << expectedText << " after " << timeoutMs
           << " ms\n  " << actualText << "\n    is " << Describe(actual()) << "\n  " << expectedText
           << "\n    is " << Describe(expected());
}

}  // namespace zunta::testsupport

// The switch keeps a caller's `else` from binding to the macro's `if`, as in GoogleTest.
#define ZUNTA_WAIT_ASSERT_(result)                                           \
    switch (0)                                                               \
    case 0:                                                                  \
    default:                                                                 \
        if (const ::testing::AssertionResult zunta_wait_result = (result)) { \
        } else                                                               \
            FAIL() << zunta_wait_result.message()

#define ZUNTA_WAIT_FOR(condition, timeoutMs)            \
    ZUNTA_WAIT_ASSERT_(::zunta::testsupport::WaitUntil( \
        #condition, [&]() -> bool { return static_cast<bool>(condition); }, (timeoutMs)))

#define ZUNTA_WAIT_EQ(actual, expected, timeoutMs)           \
    ZUNTA_WAIT_ASSERT_(::zunta::testsupport::WaitUntilEqual( \
        #actual, #expected, [&] { return (actual); }, [&] { return (expected); }, (timeoutMs)))
