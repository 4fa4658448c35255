// Test environment of the end-to-end tests: a fake shell (the desktop list view Wine lacks) runs
// for the whole test program, and every test starts from an empty Plurana registry key.
#include <gtest/gtest.h>
#include "FakeShell.h"
#include "TestSupport.h"

namespace {
class ShellEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    if (!plfx::FakeShellProgman()) {
      shell_.Start("\"" + plt::BinPath(PLFS_EXE) + "\"");
      plt::WaitUntil([] { return plfx::FakeShellProgman() != nullptr; }, 10000);
    }
  }
  void TearDown() override { shell_.Kill(); }

 private:
  plt::Process shell_;
};
}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new ShellEnvironment);
  return RUN_ALL_TESTS();
}
