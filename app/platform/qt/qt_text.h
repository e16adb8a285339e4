// The layer's UTF-8 text and Qt's strings, converted where the two meet.
#pragma once

#include <QString>

#include "platform/win_defs.h"

inline QString ToQString(const CString& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline CString FromQString(const QString& text) { return text.toUtf8().toStdString(); }
