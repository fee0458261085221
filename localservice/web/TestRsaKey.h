// The RSA test key of the local service: the client's key file
// resources/pubkeynew.cer holds its public half, and the web stand-in
// decrypts the password form and the rose messages with the private half.
#pragma once

namespace ls::web {

const char* testRsaPrivateKeyPem();
const char* testRsaPublicKeyPem();

}  // namespace ls::web
