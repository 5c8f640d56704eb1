#pragma once

class QThreadPool;

namespace ms {

// The threads of the sign-in's background work. A device-code poll may hold a
// thread for fifteen minutes, so it never takes one of the global pool.
QThreadPool* signInPool();

} // namespace ms
