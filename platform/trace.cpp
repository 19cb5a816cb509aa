#include "platform/trace_internal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace layer {

void Trace(const char* format, ...) {
  static const bool enabled = [] {
    const char* value = std::getenv("VANTOREL_TRACE");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  if (!enabled) return;
  // Formatted whole first, so a line is one write and lines from two threads
  // do not interleave.
  char line[512];
  std::va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  if (length < 0) return;
  std::fprintf(stderr, "vantorel: %s\n", line);
}

}  // namespace layer
