#pragma once

#include <gtest/gtest.h>

namespace orv::test {

// Runs the tests of this binary inside one QApplication (offscreen platform).
class QtAppEnvironment : public ::testing::Environment {
  public:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace orv::test
