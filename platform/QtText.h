#pragma once
// Conversions between the program's byte strings and Qt's text (UTF-8).
// Private to the layer.

#include <QString>
#include <string>

inline QString QStr(const std::string& S) { return QString::fromUtf8(S.data(), static_cast<qsizetype>(S.size())); }
inline std::string StdStr(const QString& S)
{
    const QByteArray b = S.toUtf8();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}
