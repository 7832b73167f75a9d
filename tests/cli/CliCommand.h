// How the tests start the s32conv-cli under test: the program the build made, behind the
// emulator of a cross build (qemu-user), or a copy of it that an unprivileged child can
// reach.
#pragma once

#include <string>
#include <vector>

namespace cli_test {

// The argv that starts s32conv-cli, up to its arguments. With `unprivileged` the program
// is a copy in a folder that uid 65534 can enter: the build tree may lie in one it cannot
// (a clone in /root, or in a 0700 folder).
std::vector<std::string> CliCommand(bool unprivileged);

}  // namespace cli_test
