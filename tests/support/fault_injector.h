#pragma once

#include "file_ops.h"

#include <functional>

/**
 * File operations that fail on demand, in place while the object lives: the `fail_at`-th operation
 * (counted from 0), or every operation `rule` picks, fails with `error` instead of running.
 */
class FaultInjector : public FileOps {
public:
    using Rule = std::function<bool(Op op, const QByteArray &path)>;

    FaultInjector() : previous_(set_file_ops(this)) {}
    ~FaultInjector() override { set_file_ops(previous_); }
    FaultInjector(const FaultInjector &) = delete;
    FaultInjector &operator=(const FaultInjector &) = delete;

    int fail_at = -1;
    Rule rule;
    int error = 5; // EIO

    /** Operations asked for so far. */
    int count = 0;
    /** Whether an operation was made to fail, and which. */
    bool failed = false;
    Op failed_op = Op::Open;

    int fault(Op op, const QByteArray &path) override
    {
        const bool hit = count++ == fail_at || (rule && rule(op, path));
        if (!hit)
            return 0;
        failed = true;
        failed_op = op;
        return error;
    }

private:
    FileOps *previous_;
};
