// The export settings are made as the program's start makes them, before any window; the tests
// then run under the program's own Qt application.

#include "filters/JxQrExport.h"
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

bool SettingsMadeBeforeTheApplication = false;

int main(int argc, char** argv)
{
    StartExportSettings();
    SettingsMadeBeforeTheApplication = GlobalExportSettings != nullptr;
    TQtApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
