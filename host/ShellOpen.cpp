/*
 * Turns UTF-8 text into a URL, an absolute path into a file URL, for Qt.
 */
#include "host/ShellOpen.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

bool ShellOpen(const std::string& Target)
{
    const QString target = QString::fromUtf8(Target.data(), static_cast<qsizetype>(Target.size()));
    return QDesktopServices::openUrl(QUrl::fromUserInput(target));
}
