#pragma once
// The configuration folder, the system's fixed folder c:\nuvrel\version: $NUVREL_CONFIG,
// else /etc/nuvrel/version.

#include <QString>

namespace vcl
{

QString ConfigFolder();

// The path of a file of the configuration folder, its name matched without regard to case
// (help.ini finds HELP.INI). A name that matches nothing gives the path as named.
QString ConfigFile(const QString& name);

// A path as the suite stores it. A Windows path into c:\nuvrel\version (any case, either slash)
// names the file of the configuration folder; a relative path is taken from the configuration
// folder; any other path is kept.
QString LocalPath(const QString& storedPath);

} // namespace vcl
