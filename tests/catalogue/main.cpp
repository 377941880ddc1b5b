// The program's own Qt application runs every test, so the exception bridge is the real one.
#include "filters/JxQrExport.h"
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    StartExportSettings(); // as the program's start does
    TQtApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
