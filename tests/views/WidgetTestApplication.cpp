// The view tests run inside one QApplication, made before the first of them.
#include "tests/support/QtTestSupport.h"

#include <QApplication>

namespace {

[[maybe_unused]] const ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new orv::test::ApplicationEnvironment<QApplication>);

}  // namespace
