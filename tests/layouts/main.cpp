// The program's own Qt application runs every test, so that widgets, fonts and printing are real
// and exceptions leaving a handler take the program's own road.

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
