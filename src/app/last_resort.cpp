#include "app/last_resort.h"

#include <exception>

namespace navk::app {

int runGuarded(const char* program, std::FILE* err, const std::function<int()>& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    std::fprintf(err, "%s: unexpected error: %s\n", program, e.what());
    return 1;
  } catch (...) {
    std::fprintf(err, "%s: unexpected error: an exception of unknown type\n", program);
    return 1;
  }
}

}  // namespace navk::app
