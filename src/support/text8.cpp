#include "support/text8.h"

#include <QList>

namespace {
bool IsControl(char16_t c)
{
    return c < 32 || (c >= 127 && c <= 159);
}
} // namespace

QString DisplayText(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]));
        text[i] = IsControl(c) ? QChar(u'_') : QChar(c);
    }
    return text;
}

QByteArray SendableText(const QString& text)
{
    // By code point: a character outside the basic plane is one "_", not two.
    QByteArray bytes;
    for (const uint c : text.toUcs4())
        bytes.append(c > 250 || IsControl(static_cast<char16_t>(c)) ? '_' : static_cast<char>(c));
    return bytes;
}
