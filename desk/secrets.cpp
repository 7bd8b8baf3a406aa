/*
 * Wraps libsodium for the desk's passwords, tokens and codes; Init must succeed before any other
 * function runs. HashPassword and VerifyPassword work on libsodium's encoded password strings.
 * NewToken hands out random hexadecimal tokens whose stored form is TokenHash's unkeyed hash. The
 * two generators draw characters and digits uniformly from libsodium's random source.
 */
#include "desk/secrets.h"

#include <sodium.h>

#include <QByteArray>
#include <stdexcept>

namespace secrets {

namespace {

// The code that closes the console program instead of checking in.
constexpr const char* kConsoleExitCode = "583716";

QString Hex(const unsigned char* bytes, size_t size) {
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size)).toHex());
}

}  // namespace

void Init() {
    // sodium_init returns 1 when libsodium has already started, so a second Init does not throw.
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be started");
    }
}

QString HashPassword(const QString& password) {
    const QByteArray text = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, text.constData(), static_cast<unsigned long long>(text.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        throw std::runtime_error("not enough memory to hash a password");
    }
    return QString::fromLatin1(hash);
}

bool VerifyPassword(const QString& encodedHash, const QString& password) {
    const QByteArray hash = encodedHash.toLatin1();
    const QByteArray text = password.toUtf8();
    // False both for a wrong password and for a hash text that is not in the encoded form.
    return crypto_pwhash_str_verify(hash.constData(), text.constData(),
                                    static_cast<unsigned long long>(text.size())) == 0;
}

QString NewToken() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return Hex(bytes, sizeof bytes);
}

QString TokenHash(const QString& token) {
    const QByteArray text = token.toLatin1();
    unsigned char hash[32];
    // Unkeyed BLAKE2b with 32 bytes of output, so the same token always gives the same stored
    // hash, which lets a token be looked up by its hash.
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(text.constData()),
                       static_cast<unsigned long long>(text.size()), nullptr, 0);
    return Hex(hash, sizeof hash);
}

QString NewOneTimePassword() {
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzACDEFGHJKLMNPQRTUVWXY34679";
    QString password;
    for (int i = 0; i < 12; ++i) {
        // The bound leaves out the array's terminating NUL, so only the listed characters are
        // drawn.
        password += QLatin1Char(alphabet[randombytes_uniform(sizeof alphabet - 1)]);
    }
    return password;
}

QString NewCheckInCode() {
    for (;;) {
        // randombytes_uniform(900000) gives 0 to 899999, so codes run from 100000 to 999999 and
        // always have six digits.
        const QString code = QString::number(100000 + randombytes_uniform(900000));
        if (code != QLatin1String(kConsoleExitCode)) {
            return code;
        }
    }
}

}  // namespace secrets
