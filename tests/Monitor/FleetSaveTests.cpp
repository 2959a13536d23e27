// A fleet that cannot be saved says so: the model keeps why until a save succeeds. Here the bad
// file that cannot be moved aside (a rename failed by strace) is kept and never overwritten.
#include "tests/Common/FaultInjection.hpp"
#include "tests/Common/FileText.hpp"
#include "tests/Monitor/WatchedModel.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

class FleetSaveTest : public rovantest::WatchedModelTest {};

// The child half of the test below.
TEST_F(FleetSaveTest, ChildEditsWhileABadFileCannotMove) {
    if (!std::getenv("ROVAN_FAULT_FLEET")) GTEST_SKIP() << "runs only as the child of ABadFileKeptIsReported";
    const auto file = dir.path / "support" / "fleet.json";
    std::filesystem::create_directories(file.parent_path());
    rovantest::writeText(file, "{\"count\": 5");
    make();
    EXPECT_FALSE(model->fleetError());
    auto fleet = model->fleet();
    fleet.count = 7;
    model->setFleet(fleet);
    EXPECT_EQ(model->fleet().count, 7);
    EXPECT_EQ(model->fleetError(),
              "Couldn't save fleet.json: the bad file there could not be moved aside, so it is kept");
    EXPECT_EQ(rovantest::fileText(file), "{\"count\": 5");
}

TEST_F(FleetSaveTest, ABadFileKeptIsReported) {
    const auto child =
        rovantest::runTestUnderFault("FleetSaveTest.ChildEditsWhileABadFileCannotMove",
                                     "rename,renameat,renameat2", "EIO", {"ROVAN_FAULT_FLEET=1"});
    if (!child) GTEST_SKIP() << "strace is not installed (or the child did not end)";
    EXPECT_EQ(child->status, 0) << child->output;
    EXPECT_NE(child->output.find("[  PASSED  ] 1 test"), std::string::npos) << child->output;
}

} // namespace
