// The program's 8-bit texts (chat lines, nicknames, room names, the message of the
// day) and the screen: one fixed character set, ISO 8859-1, both ways, so that both
// players see the same characters. The lobby carries these bytes unchanged.
#pragma once

#include <QByteArray>
#include <QString>

// Bytes for display as plain text: each byte is the character of its code; control
// characters (below 32 and 127..159) show as "_", so a line stays one line.
QString DisplayText(const QByteArray& bytes);
inline QString DisplayText(const std::string& bytes) { return DisplayText(QByteArray::fromStdString(bytes)); }

// Typed text as it is sent: every character below 32, from 127 to 159 or above 250
// (which includes everything outside the character set) becomes "_".
QByteArray SendableText(const QString& text);
