/*
 * Points ORBEL_ROOT at the temporary folder while the object lives, then restores the earlier
 * value or unsets the variable.
 */
#include "tempinstallroot.h"

TempInstallRoot::TempInstallRoot()
    : m_previous(qgetenv("ORBEL_ROOT"))
    , m_hadPrevious(qEnvironmentVariableIsSet("ORBEL_ROOT"))
{
    qputenv("ORBEL_ROOT", QFile::encodeName(m_dir.path()));
}

TempInstallRoot::~TempInstallRoot()
{
    if (m_hadPrevious)
        qputenv("ORBEL_ROOT", m_previous);
    else
        qunsetenv("ORBEL_ROOT");
}
