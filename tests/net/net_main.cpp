#include <gtest/gtest.h>

#include <QCoreApplication>

// gloox's GnuTLS client never frees the credentials (with the trust list in
// them) that its init() allocates: one set per TLS stream, inside gloox.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:gnutls_certificate_allocate_credentials\n"
           "leak:libgnutls.so\n"
           "leak:libtasn1.so\n";
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
