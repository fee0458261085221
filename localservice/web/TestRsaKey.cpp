#include "localservice/web/TestRsaKey.h"

namespace ls::web {

// A 1024-bit key made for the local service's tests; it protects nothing.
const char* testRsaPrivateKeyPem() {
    return "-----BEGIN PRIVATE KEY-----\n"
           "MIICdgIBADANBgkqhkiG9w0BAQEFAASCAmAwggJcAgEAAoGBAKKPdRdU1goemt+X\n"
           "ot7uzOwWUxaDy8ffNI9SkFR9LbPnZsUSULEGSNBaPQytFIIZsfGfWjLXs59KzZQ9\n"
           "FxArGw+NFCzelRpLXQPC5BTnP5blEo+NzB77m55d+UtyycEdOOTmFUEKB9FFTqXz\n"
           "gYPWZNP6AWIA4YcqIDHXNdiQ9gHVAgMBAAECgYApV2iE3XttqWjjsjGmln6hD/Bj\n"
           "inMZyqcYR/wSsJ8d4JyfQ9AnpRyBeGGMRrwvdg9uDoOm6Hpy6Vgs+fhSkVPZEc85\n"
           "kgCeamAuzo2L8NB+qfRcpus/hhVEEGdZOd+t99zDqRy4wtlrCDxEXcj5uOG7hXzL\n"
           "+7iWRrj39MKD+kmEJQJBANHpw7P0r2uXZnaz7haD7UJLkK218rIxBuwV2KsGdy34\n"
           "7dExfyqY8YS+h5uTzV0dN0wjgVD9PZcVFSLxCCt44L8CQQDGQDc6iU9hXioDBkIW\n"
           "sJS5cqVuePWxfzO4LvZZGQOAhqR2ta4gdpoOI+KIMuaBdZ+cB3rYJ/ZV4Jn3ddDE\n"
           "om5rAkEAzJfPSyJ9p5wVHjUZJZDIOwlzphvkxJDMcmaIm4jduE0bXf2kOFyBaiRZ\n"
           "/+T7EHpdXzRr4ggxc4P06e2LTPOv+QJARdqSmzmOksxPGUm3N694d++Bgu90AtrD\n"
           "Kn7Bpps9tKe8g2d4t0+S8LCMPVlSBwOe/adVDZznG1NMbPlCWkaxiQJAV7PturmM\n"
           "daqKBmK6oroGsAg1fBeFhgbmkON2XG/h9P3CsDzAStOFSoC6wmGzhipG8KfIha6I\n"
           "KSJ041QxVUd2AA==\n"
           "-----END PRIVATE KEY-----\n";
}

const char* testRsaPublicKeyPem() {
    return "-----BEGIN PUBLIC KEY-----\n"
           "MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQCij3UXVNYKHprfl6Le7szsFlMW\n"
           "g8vH3zSPUpBUfS2z52bFElCxBkjQWj0MrRSCGbHxn1oy17OfSs2UPRcQKxsPjRQs\n"
           "3pUaS10DwuQU5z+W5RKPjcwe+5ueXflLcsnBHTjk5hVBCgfRRU6l84GD1mTT+gFi\n"
           "AOGHKiAx1zXYkPYB1QIDAQAB\n"
           "-----END PUBLIC KEY-----\n";
}

}  // namespace ls::web
