#pragma once

#include <cstdio>
#include <functional>

namespace navk::app {

// Runs a program's body. An exception that nothing below caught is printed
// on err as "<program>: unexpected error: <text>" and gives exit status 1,
// instead of ending the program through std::terminate with an abort.
int runGuarded(const char* program, std::FILE* err, const std::function<int()>& body);

}  // namespace navk::app
