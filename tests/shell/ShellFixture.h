// The shell booted in the test's own process with the real module; every test ends with the
// shell's own finish: the reference ledger balanced and nothing the plug-in went without.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "shell/Shell.h"

namespace kestrum::shell {

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shell = std::make_unique<Shell>(out, false, false);
    ShellOptions options;
    options.plugIns = {CORVANE_MODULE};
    Result booted = shell->Boot(options);
    ASSERT_TRUE(booted) << booted.message;
  }
  void TearDown() override {
    std::ostringstream err;
    EXPECT_TRUE(shell->Finish(err)) << err.str();
  }

  void Run(const std::string& line) {
    Result result = shell->RunLine(line);
    ASSERT_TRUE(result) << line << ": " << result.message;
  }

  // What the line printed, after it succeeded.
  std::string Printed(const std::string& line) {
    out.str("");
    Result result = shell->RunLine(line);
    EXPECT_TRUE(result) << line << ": " << result.message;
    return out.str();
  }

  std::ostringstream out;
  std::unique_ptr<Shell> shell;
};

}  // namespace kestrum::shell
