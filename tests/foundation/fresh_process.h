// Runs checks in a fresh process, for behaviour the program decides once per
// module load (the Windows flavour and what follows from it).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Failures inside a fresh process are printed on stderr, which the parent
// shows when the process does not exit with 0.
inline int& FreshProcessFailures() {
  static int failures = 0;
  return failures;
}

#define FRESH_CHECK(cond, what)                                                              \
  do {                                                                                        \
    if (!(cond)) {                                                                            \
      fprintf(stderr, "%s:%d: %s does not hold: %s\n", __FILE__, __LINE__, #cond,             \
              std::string(what).c_str());                                                     \
      ++FreshProcessFailures();                                                               \
    }                                                                                         \
  } while (0)

// Runs body in a new process started afresh from main, with PALIX_WINDOWS
// set to flavour, and expects every FRESH_CHECK in it to hold.
#define RUN_IN_FRESH_PROCESS(flavour, body)                                    \
  do {                                                                         \
    GTEST_FLAG_SET(death_test_style, "threadsafe");                            \
    setenv("PALIX_WINDOWS", flavour, 1);                                       \
    EXPECT_EXIT(                                                               \
        {                                                                      \
          body;                                                                \
          exit(FreshProcessFailures() ? 1 : 0);                                \
        },                                                                     \
        ::testing::ExitedWithCode(0), "");                                     \
    unsetenv("PALIX_WINDOWS");                                                 \
  } while (0)
