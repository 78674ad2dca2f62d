// Internal consistency checks. A failed check names the expression, the source file and the
// line, and goes to the one assertion handler, which does not return.
#pragma once

[[noreturn]] void assertion_failed(const char* expression, const char* file, int line);

#define VX_ASSERT(expression) \
  ((expression) ? static_cast<void>(0) : assertion_failed(#expression, __FILE__, __LINE__))
