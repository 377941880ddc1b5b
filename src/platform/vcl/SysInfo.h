#pragma once
// Facts of the workstation.

#include <QString>

namespace vcl
{

// The login name of the process's user (the network user name), at most 31 characters.
// Raises Exception when the system knows no name.
QString NetworkUserName();

// Names the local time zone once for the process (unless TZ names one already): without it the C
// library reads /etc/localtime again for every date and time it converts. Call before any thread.
void FixLocalTimeZone();

} // namespace vcl
