#pragma once

#include <QString>

// Passwords, tokens and codes, from libsodium. Init() runs once before any of them.
namespace secrets {

// Throws std::runtime_error when libsodium cannot start.
void Init();
// Argon2id in its encoded form (salt and limits included); throws when out of memory.
QString HashPassword(const QString& password);
bool VerifyPassword(const QString& encodedHash, const QString& password);
// 64 hexadecimal characters from 32 random bytes.
QString NewToken();
// The hash of a token as stored (64 hexadecimal characters).
QString TokenHash(const QString& token);
// A one-time password of 12 characters that read unambiguously.
QString NewOneTimePassword();
// A check-in code of six digits typed on the console's keypad; never the
// console's exit code.
QString NewCheckInCode();

}  // namespace secrets
