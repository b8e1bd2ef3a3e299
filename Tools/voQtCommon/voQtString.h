// Text between Qt and the engine.
//
// The engine keeps text as UTF-8 (ST::string); Qt as UTF-16 (QString). Both
// directions go through UTF-8 bytes: a QString with an unpaired surrogate
// gives U+FFFD, like every other conversion of the string type.
#pragma once

#include "CoreLib/stString.h"

#include <QByteArray>
#include <QString>

inline QString voToQString(const ST::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline ST::string voFromQString(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return ST::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}
