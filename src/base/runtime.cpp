#include "base/runtime.h"

#include <thread>

namespace vaxel {

namespace {
unsigned worker_count() {
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 4 : n;
}
} // namespace

// The blocking pool is larger than the worker pool: its threads mostly sit in system calls.
Runtime::Runtime() : m_workers(worker_count()), m_blocking(worker_count() * 4) {}

Runtime &Runtime::global() {
    // Never destroyed: tasks still running at exit are dropped with the process.
    static Runtime *runtime = new Runtime();
    return *runtime;
}

} // namespace vaxel
