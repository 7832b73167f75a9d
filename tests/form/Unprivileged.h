// Runs a piece of a test as an unprivileged user, so that file permissions hold even when
// the tests run as root.
#pragma once

#include <functional>

// Runs `body` in a forked child whose user is "nobody" when the tests run as root; the
// child's gtest failures make this return false. `body` must not rely on the parent's state
// changing.
bool RunUnprivileged(const std::function<void()>& body);
