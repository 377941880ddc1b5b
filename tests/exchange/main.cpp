// The program's own Qt application runs every test, so the exception bridge is the real one.
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    TQtApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
