// The maker's signing tool for the update information file (see doc/aggiornamenti.md).
//
//   ordavo-firma chiavi <file della chiave segreta>
//       makes a new key pair: the secret key goes into the file (readable by its owner only),
//       the public key is printed for ProgramInfo.h.
//   ordavo-firma firma <file della chiave segreta> <release.inf>
//       signs release.inf in place (a signature line already there is replaced).
//   ordavo-firma verifica <chiave pubblica esadecimale> <release.inf>
//       tells whether the file is signed by that key, as the program will check it.

#include "core/UpdateSignature.h"

#include <QFile>
#include <cstdio>

namespace {
int fail(const char *text)
{
    std::fprintf(stderr, "ordavo-firma: %s\n", text);
    return 1;
}

bool readFile(const char *path, QByteArray *bytes)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    return true;
}

bool writeFile(const char *path, const QByteArray &bytes, QFileDevice::Permissions permissions = {})
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (permissions)
        file.setPermissions(permissions);
    return file.write(bytes) == bytes.size();
}
} // namespace

int main(int argc, char **argv)
{
    const QByteArray command = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (command == "chiavi" && argc == 3) {
        if (QFile::exists(QFile::decodeName(argv[2])))
            return fail("il file della chiave segreta esiste già: non lo sovrascrivo");
        const UpdateSignature::KeyPair pair = UpdateSignature::generate();
        if (pair.secretKey.isEmpty())
            return fail("impossibile generare le chiavi");
        if (!writeFile(argv[2], pair.secretKey.toHex() + '\n',
                       QFile::ReadOwner | QFile::WriteOwner))
            return fail("impossibile scrivere il file della chiave segreta");
        std::printf("%s\n", pair.publicKey.toHex().constData());
        return 0;
    }
    if (command == "firma" && argc == 4) {
        QByteArray secret;
        QByteArray content;
        if (!readFile(argv[2], &secret))
            return fail("impossibile leggere la chiave segreta");
        if (!readFile(argv[3], &content))
            return fail("impossibile leggere il file da firmare");
        const QByteArray signedText
            = UpdateSignature::sign(content, QByteArray::fromHex(secret.trimmed()));
        if (signedText.isEmpty())
            return fail("la chiave segreta non è valida");
        if (!writeFile(argv[3], signedText))
            return fail("impossibile scrivere il file firmato");
        return 0;
    }
    if (command == "verifica" && argc == 4) {
        QByteArray content;
        if (!readFile(argv[3], &content))
            return fail("impossibile leggere il file");
        if (!UpdateSignature::verified(content, QByteArray::fromHex(argv[2])))
            return fail("firma NON valida per questa chiave");
        std::printf("firma valida\n");
        return 0;
    }
    std::fprintf(stderr,
                 "uso: ordavo-firma chiavi <chiave segreta>\n"
                 "     ordavo-firma firma <chiave segreta> <release.inf>\n"
                 "     ordavo-firma verifica <chiave pubblica> <release.inf>\n");
    return 2;
}
