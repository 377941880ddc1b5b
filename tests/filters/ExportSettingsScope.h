#pragma once
// A test runs over export settings of its own, as new as the program's at its start, and the next
// test finds them so again whatever this one changed (every format's settings and every event).

#include "filters/JxQrExport.h"

class ExportSettingsScope
{
public:
    ExportSettingsScope() { renew(); }
    ~ExportSettingsScope() { renew(); }
    ExportSettingsScope(const ExportSettingsScope&) = delete;
    ExportSettingsScope& operator=(const ExportSettingsScope&) = delete;

private:
    static void renew()
    {
        EndExportSettings();
        StartExportSettings();
    }
};
