#pragma once
// Facts of the workstation.

#include <QString>

namespace vcl {

// The login name of the process's user (the network user name), at most 31 characters.
// Raises Exception when the system knows no name.
QString NetworkUserName();

} // namespace vcl
