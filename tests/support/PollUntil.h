#pragma once

#include <chrono>
#include <functional>

namespace ZrkTest {

// Asks done() at once and again after each pause of every, until it says true (then true) or, once
// it has said false, the timeout has passed since the start (then false). For what a test can only
// ask after, never be told of: a socket that accepts, a job's state, the reports of its runs.
bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
               std::chrono::milliseconds every = std::chrono::milliseconds(50));

}  // namespace ZrkTest
