// SPDX-License-Identifier: MIT
// Sanitizer builds only. GCC's UBSan runtime lives beside ASan's and writes its reports to stderr
// whatever log_path says, where a program started by a test driver is easily lost. Each report is
// repeated through ASan's reporting, which honours log_path, so a test run can find it in a file.
#include <sanitizer/common_interface_defs.h>

#include <cstdio>

extern "C" {

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
void __ubsan_get_current_report_data(const char** kind, const char** message, const char** file,
                                     unsigned* line, unsigned* column, char** address);

// Called by the UBSan runtime for every error, before it prints the report and stops the program.
void __ubsan_on_report() {
  const char* kind = nullptr;
  const char* message = nullptr;
  const char* file = nullptr;
  unsigned line = 0;
  unsigned column = 0;
  char* address = nullptr;
  __ubsan_get_current_report_data(&kind, &message, &file, &line, &column, &address);
  char summary[1024];
  std::snprintf(summary, sizeof summary, "UndefinedBehaviorSanitizer: %s %s:%u:%u: %s", kind ? kind : "?",
                file ? file : "?", line, column, message ? message : "");
  __sanitizer_report_error_summary(summary);
  __sanitizer_print_stack_trace();
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
}
