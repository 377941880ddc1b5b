/*
 * Looks up the login name in the system's user database, with USER and then LOGNAME as fallbacks,
 * and gives the process a time zone setting when it has none.
 */
#include "platform/vcl/SysInfo.h"

#include "platform/vcl/Exception.h"

#include <cerrno>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace vcl
{

namespace
{

constexpr int maxUserNameLength = 31;

QString passwordFileName()
{
    const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 1024);
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    // ERANGE means the buffer was too small, so it doubles, from 1024 to 2048 and on, until it
    // reaches 1 MiB. A user without an entry is no error: found stays null.
    while ((error = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (error != 0 || !found || !found->pw_name) return {};
    return QString::fromLocal8Bit(found->pw_name);
}

} // namespace

QString NetworkUserName()
{
    QString name = passwordFileName();
    if (name.isEmpty()) name = qEnvironmentVariable("USER");
    if (name.isEmpty()) name = qEnvironmentVariable("LOGNAME");
    if (name.isEmpty()) throw Exception(QStringLiteral("No se pudo obtener el nombre de usuario de red"));
    return name.left(maxUserNameLength);
}

void FixLocalTimeZone()
{
    if (!qEnvironmentVariableIsSet("TZ")) qputenv("TZ", ":/etc/localtime");
}

} // namespace vcl
