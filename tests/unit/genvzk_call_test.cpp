// Calls with the release of their argument bytes, and reservations on the software stack.
#include <gtest/gtest.h>

#include "codegen/genvzk-call.h"
#include "genvzk_width_util.h"

namespace {

using namespace gen_test;

using GenCall = WidthTest;

TEST_F(GenCall, DirectCalls) {
  SKIP_UNLESS_EXTENDED();
  sym_t *f = variable("f");
  auto call = [&](int off, int n) { return [=] { return ovzk_call_direct(f, off, n, kLine, kFile); }; };
  check_cases({
      {"no arguments", call(0, 0), "call f, 0\nword2 f\n"},
      {"63 bytes", call(0, 63), "call f, 0\nword2 f\nsubfsr 1, 63\n"},
      {"64 bytes", call(0, 64), "call f, 0\nword2 f\nsubfsr 1, 63\nsubfsr 1, 1\n"},
      {"100 bytes, with an offset", call(2, 100), "call f + 2, 0\nword2 f + 2\nsubfsr 1, 63\nsubfsr 1, 37\n"},
      {"release alone", [] { return s_call_pop_argframe(3, kLine, kFile); }, "subfsr 1, 3\n"},
      {"release nothing", [] { return s_call_pop_argframe(0, kLine, kFile); }, ""},
  });
}

TEST_F(GenCall, CallsThroughAPointer) {
  SKIP_UNLESS_EXTENDED();
  sym_t *p = variable("p", 2), *q = near_variable("q", 3);
  check_cases({
      {"banked near pointer", [&] { return ovzk_call_indirect(p, 0, 1, 0, 0, kLine, kFile); },
       "movff p + 1\nword2 PCLATH\nmovlb high( p )\nmovf p, 0, 1\ncallw\n"},
      {"far pointer with arguments", [&] { return ovzk_call_indirect(q, 0, 0, 5, 1, kLine, kFile); },
       "movff q + 2\nword2 PCLATU\nmovff q + 1\nword2 PCLATH\nmovf q, 0, 0\ncallw\nsubfsr 1, 5\n"},
  });
}

TEST_F(GenCall, StackReservations) {
  SKIP_UNLESS_EXTENDED();
  auto alloc = [](int n) { return [=] { return ovzkStackAlloc(n, kLine, kFile); }; };
  check_cases({
      {"none", alloc(0), ""},
      {"negative", alloc(-3), ""},
      {"63", alloc(63), "addfsr 1, 63\n"},
      {"100", alloc(100), "addfsr 1, 63\naddfsr 1, 37\n"},
  });
}

}  // namespace
