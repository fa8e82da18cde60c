// 16-, 24- and 32-bit compound assignment: each family's rules on hand-filled records compared
// as listing text.
#include <gtest/gtest.h>

#include <string>

#include "action_util.h"
#include "codegen/genvzk.h"
#include "selector/attrib.h"
#include "translate/pcodell.h"

namespace {

using namespace action_test;

}  // namespace
