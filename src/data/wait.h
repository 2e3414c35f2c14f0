#pragma once

// Runs a coroutine to completion on a nested event loop: for command-line entry points and
// tests, never for code that already runs inside the application's event loop. Unlike
// QCoro::waitFor, an exception thrown by the task is rethrown here instead of leaving the loop
// running forever. Call it qualified (velmo::waitFor): unqualified calls also find QCoro's.

#include <QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>

namespace velmo {

namespace detail {
template <typename T>
QCoro::Task<> runToEnd(QCoro::Task<T> &task, std::optional<T> &result, std::exception_ptr &error, bool &done,
                       QEventLoop &loop)
{
    try {
        T value = co_await task;
        result.emplace(std::move(value));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
} // namespace detail

template <typename T>
T waitFor(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    QCoro::Task<> runner = detail::runToEnd(task, result, error, done, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void waitFor(QCoro::Task<> task)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
        try {
            co_await task;
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    QCoro::Task<> runner = run();
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

} // namespace velmo
