// The program's own Qt application, so that the layout's widgets are real.

#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    TQtApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
