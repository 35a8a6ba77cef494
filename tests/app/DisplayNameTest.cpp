// The names of one X display: the local socket's forms meet, a host or
// another screen stays apart.
#include <gtest/gtest.h>

#include "app/DisplayName.h"

namespace kl {
namespace {

TEST(DisplayName, TheLocalFormsOfOneDisplayAreOneName) {
    const struct {
        const char* given;
        const char* named;
    } cases[] = {
        {":1", ":1.0"},
        {":1.0", ":1.0"},
        {"unix:1", ":1.0"},
        {"unix:1.0", ":1.0"},
        {"unix/:1", ":1.0"},
        {":01.00", ":1.0"},
        {":12", ":12.0"},
        // Another screen of the server shows its windows elsewhere.
        {":1.1", ":1.1"},
        // Over the network, perhaps to another server (an ssh forwarding).
        {"localhost:1", "localhost:1"},
        {"localhost:1.0", "localhost:1.0"},
        {"box.example:1", "box.example:1"},
        {"tcp/localhost:1", "tcp/localhost:1"},
        // What does not read as a local display is kept as it is.
        {"::1", "::1"},
        {":", ":"},
        {":x", ":x"},
        {":1.", ":1."},
        {"/tmp/launch-x/org.xquartz:0", "/tmp/launch-x/org.xquartz:0"},
        {"wayland-0", "wayland-0"},
        // No display at all (a Wayland session, a text console).
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(sameDisplayName(c.given), c.named) << c.given;
}

}  // namespace
}  // namespace kl
