#pragma once
// The text cipher of remembered credentials and stored service passwords: Blowfish
// keyed with the SHA-1 digest of the key text, 8-bit cipher feedback with the
// encrypted all-0xFF block as IV, Base64 text. Texts and keys go through Windows-1252,
// so values stored by earlier versions of the client still decrypt.

#include <QString>

// The Base64 cipher text of AText; empty for an empty AText. An empty AKey selects the
// built-in default key. Characters Windows-1252 cannot hold are encrypted as '?'.
QString EncryptString(const QString &AText, const QString &AKey);

// The plain text of a cipher text; empty for an empty AText. Throws Exception
// ("Base64: Incorrect AnsiString format") when the length of AText is not a multiple
// of four. A wrong key gives garbage, not an error.
QString DecryptString(const QString &AText, const QString &AKey);
