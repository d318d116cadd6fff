#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Headless and silent unless the caller says otherwise.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
