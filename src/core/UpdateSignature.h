#pragma once

#include <QByteArray>
#include <optional>

// The maker's signature on the update information file (Ed25519). The signed file is the
// information text preceded by one line
//
//     Signature=<the 64-byte signature of every byte after this line, in base64>
//
// so the whole announcement travels as one file and nothing of it is read before its
// signature has been checked against the public key built into the program.
namespace UpdateSignature {

constexpr int kPublicKeyBytes = 32;
constexpr int kSecretKeyBytes = 64;

struct KeyPair
{
    QByteArray publicKey;
    QByteArray secretKey;
};
KeyPair generate();

// The signed file for `content` (whose own signature line, if any, is replaced).
QByteArray sign(const QByteArray &content, const QByteArray &secretKey);
// The content after the signature line when that line signs it with the key that goes with
// `publicKey`; nothing otherwise (no signature, another key, a byte changed).
std::optional<QByteArray> verified(const QByteArray &signedText, const QByteArray &publicKey);

} // namespace UpdateSignature
